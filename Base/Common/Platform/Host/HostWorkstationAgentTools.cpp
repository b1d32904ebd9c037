#include "Base/Common/Platform/Host/HostWorkstationAgentTools.h"

#include "Base/Common/Platform/Platform.h"

namespace Korvel::Common::Platform::Host {

CommandResult HostWorkstationAgentTools::InstallPackage(const std::filesystem::path& package) {
    return CommandRunner().Run({"installer", {"-pkg", package.string(), "-target", "/"}});
}

CommandResult HostWorkstationAgentTools::RunConfigurationScript(const std::vector<std::string>& arguments) {
    CommandLine command{"sh", {ConfigurationScriptPath().string()}};
    command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
    return CommandRunner().Run(command);
}

CommandResult HostWorkstationAgentTools::RunConfigurationTool(const std::vector<std::string>& arguments) {
    CommandLine command{"sudo", {ConfigurationToolPath().string()}};
    command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
    return CommandRunner().Run(command);
}

bool HostWorkstationAgentTools::StartUninstall() {
    return CommandRunner().Start({"sh", {SystemPath(UNINSTALL_SCRIPT).string()}});
}

std::filesystem::path HostWorkstationAgentTools::ConfigurationToolPath() const {
    return SystemPath(CONFIGURATION_TOOL);
}

std::filesystem::path HostWorkstationAgentTools::ConfigurationScriptPath() const {
    return SystemPath(CONFIGURATION_SCRIPT);
}

}  // namespace Korvel::Common::Platform::Host
