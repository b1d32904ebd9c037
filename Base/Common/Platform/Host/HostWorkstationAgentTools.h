#pragma once

#include "Base/Common/Platform/IWorkstationAgentTools.h"

namespace Korvel::Common::Platform::Host {

/// Runs "installer", "sh" and "sudo" by name through the command runner; the agent's own script,
/// tool and uninstall script lie under the file-system root.
class HostWorkstationAgentTools : public IWorkstationAgentTools {
public:
    static constexpr const char* CONFIGURATION_SCRIPT = "/opt/Korvel/Kontrel/Workstation/kontrel-configuration.sh";
    static constexpr const char* CONFIGURATION_TOOL = "/usr/local/bin/kontrel-configuration";
    static constexpr const char* UNINSTALL_SCRIPT = "/opt/local/korvel/UninstallKontrelAgent.sh";

    CommandResult InstallPackage(const std::filesystem::path& package) override;
    CommandResult RunConfigurationScript(const std::vector<std::string>& arguments) override;
    CommandResult RunConfigurationTool(const std::vector<std::string>& arguments) override;
    bool StartUninstall() override;
    /// Reads the kernel's TCP tables ("/proc/net/tcp", "/proc/net/tcp6").
    std::optional<std::uint32_t> LocalApiListenerOwner(std::uint16_t port) const override;
    std::filesystem::path ConfigurationToolPath() const override;
    std::filesystem::path ConfigurationScriptPath() const override;
};

}  // namespace Korvel::Common::Platform::Host
