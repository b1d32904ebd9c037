#pragma once

#include "UnixInstaller/AgentUnixInstaller/InstallerPlatform.h"

#include <string>
#include <vector>

namespace Korvel::UnixInstaller {

/// Runs a program with root rights. Here the command runner starts the argv as user id 0 (which only
/// a root caller may); on macOS the same argv goes into the statement that osascript runs after the
/// system's authentication prompt.
class Elevator {
public:
    explicit Elevator(InstallerPlatform& platform) : _platform(platform) {}

    /// Runs argv (program first) as root, at most the platform's run bound; blocks until it ends.
    Platform::CommandResult Elevate(const std::vector<std::string>& argv);

    /// The AppleScript statement that runs argv with sudo and administrator privileges.
    static std::string AppleScriptStatement(const std::vector<std::string>& argv);

private:
    InstallerPlatform& _platform;
};

}  // namespace Korvel::UnixInstaller
