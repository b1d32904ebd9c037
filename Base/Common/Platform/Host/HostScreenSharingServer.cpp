#include "Base/Common/Platform/Host/HostScreenSharingServer.h"

#include "Base/Common/Platform/Platform.h"

namespace Korvel::Common::Platform::Host {

const std::vector<std::string> HostScreenSharingServer::PASSWORD_WORDS = {"-configure",  "-clientopts", "-setvnclegacy",
                                                                          "-vnclegacy",  "yes",         "-configure",
                                                                          "-clientopts", "-setvncpw",   "-vncpw"};

std::filesystem::path HostScreenSharingServer::KickstartPath() { return SystemPath(KICK_START_APP); }

bool HostScreenSharingServer::Activate() {
    auto& runner = CommandRunner();
    const auto activated = runner.Run({KickstartPath().string(), {"-activate"}});
    const auto console = runner.Run(
        {"defaults",
         {"write", "/Library/Preferences/com.apple.RemoteManagement", "VNCAlwaysStartOnConsole", "-bool", "true"}});
    return activated.status == 0 && console.status == 0;
}

bool HostScreenSharingServer::SetPassword(const std::string& password) {
    CommandLine command{KickstartPath().string(), PASSWORD_WORDS};
    command.arguments.push_back(password);
    return CommandRunner().Run(command).status == 0;
}

bool HostScreenSharingServer::Restart() {
    return CommandRunner().Run({KickstartPath().string(), {"-restart", "-agent", "-console"}}).status == 0;
}

}  // namespace Korvel::Common::Platform::Host
