#pragma once

#include "UnixInstaller/AgentUnixInstaller/InstallerPlatform.h"

#include <string>
#include <vector>

namespace Korvel::UnixInstaller {

/// Runs a program with root rights: the command runner starts the argv as user id 0, which works only
/// for a caller that is already root. No authentication prompt is shown and osascript is never run;
/// the statement that an elevation through it would take is built by AppleScriptStatement, which
/// nothing in the program calls.
class Elevator {
public:
    explicit Elevator(InstallerPlatform& platform) : _platform(platform) {}

    /// Runs argv (program first) as user id 0, at most the platform's run bound; blocks until it ends.
    /// For a caller that is not root the switch of user is refused and nothing runs.
    Platform::CommandResult Elevate(const std::vector<std::string>& argv);

    /// The AppleScript statement that runs argv with sudo and administrator privileges.
    static std::string AppleScriptStatement(const std::vector<std::string>& argv);

private:
    InstallerPlatform& _platform;
};

}  // namespace Korvel::UnixInstaller
