#include "Base/Common/Platform/Host/HostWorkstationAgentTools.h"

#include "Base/Common/Platform/Platform.h"

#include <exception>
#include <fstream>
#include <sstream>
#include <string>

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
    return CommandRunner().Start({"sh", {SystemPath(UNINSTALL_SCRIPT).string()}}).has_value();
}

namespace {

// Local addresses, as the tables write them, of loopback and of the wildcard.
bool AcceptsLoopback(const std::string& address) {
    return address == "0100007F" || address == "00000000" || address == "00000000000000000000000001000000" ||
           address == "00000000000000000000000000000000";
}

}  // namespace

std::optional<std::uint32_t> HostWorkstationAgentTools::LocalApiListenerOwner(std::uint16_t port) const {
    constexpr const char* LISTEN = "0A";
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream input(table);
        std::string line;
        std::getline(input, line);  // the heading
        while (std::getline(input, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid;
            if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
            const auto colon = local.find(':');
            if (colon == std::string::npos || state != LISTEN) continue;
            try {
                if (std::stoul(local.substr(colon + 1), nullptr, 16) != port ||
                    !AcceptsLoopback(local.substr(0, colon)))
                    continue;
                return static_cast<std::uint32_t>(std::stoul(uid));
            } catch (const std::exception&) {
                continue;  // a line that is not of the table's form
            }
        }
    }
    return std::nullopt;
}

std::filesystem::path HostWorkstationAgentTools::ConfigurationToolPath() const {
    return SystemPath(CONFIGURATION_TOOL);
}

std::filesystem::path HostWorkstationAgentTools::ConfigurationScriptPath() const {
    return SystemPath(CONFIGURATION_SCRIPT);
}

}  // namespace Korvel::Common::Platform::Host
