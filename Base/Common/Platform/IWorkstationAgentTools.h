#pragma once

#include "Base/Common/Platform/ICommandRunner.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Common::Platform {

/// The tools of the separately installed remote-control workstation agent and the system installer
/// that puts it on the machine. Every value is one argument; nothing goes through a shell.
class IWorkstationAgentTools {
public:
    virtual ~IWorkstationAgentTools() = default;
    /// Runs the system installer on the package for the boot volume.
    virtual CommandResult InstallPackage(const std::filesystem::path& package) = 0;
    /// Runs the agent's configuration script with these arguments.
    virtual CommandResult RunConfigurationScript(const std::vector<std::string>& arguments) = 0;
    /// Runs the agent's configuration tool, elevated through sudo, with these arguments.
    virtual CommandResult RunConfigurationTool(const std::vector<std::string>& arguments) = 0;
    /// Starts the agent's uninstall script without waiting; true when it started.
    virtual bool StartUninstall() = 0;
    /// The user id owning the TCP listener of the agent's local API on 127.0.0.1 (or a wildcard
    /// address) at the port; none when nothing listens there or it cannot be told.
    virtual std::optional<std::uint32_t> LocalApiListenerOwner(std::uint16_t port) const = 0;
    /// The configuration tool's path (for log lines).
    virtual std::filesystem::path ConfigurationToolPath() const = 0;
    /// The configuration script's path (for log lines).
    virtual std::filesystem::path ConfigurationScriptPath() const = 0;
};

}  // namespace Korvel::Common::Platform
