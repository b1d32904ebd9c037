#pragma once

#include "Base/Common/Platform/IScreenSharingServer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Korvel::Common::Platform::Host {

/// Runs the kickstart tool (under the file-system root) and `defaults` through the command runner.
class HostScreenSharingServer : public IScreenSharingServer {
public:
    /// Where the system keeps the kickstart tool.
    static constexpr const char* KICK_START_APP =
        "/System/Library/CoreServices/RemoteManagement/ARDAgent.app/Contents/Resources/kickstart";
    /// The option words of the password change; the password follows as the last argument.
    static const std::vector<std::string> PASSWORD_WORDS;

    bool Activate() override;
    bool SetPassword(const std::string& password) override;
    bool Restart() override;

    /// The kickstart tool's path under the file-system root.
    static std::filesystem::path KickstartPath();
};

}  // namespace Korvel::Common::Platform::Host
