#pragma once

#include "UnixInstaller/AgentUnixInstaller/InstallerPlatform.h"

namespace Korvel::UnixInstaller {

/// The program's start: the command-line install with arguments, the windows without.
class InstallerEntry {
public:
    explicit InstallerEntry(InstallerPlatform& platform) : _platform(platform) {}

    /// Runs the mode the arguments choose and returns the exit status.
    int Run(int argc, char** argv);

private:
    int RunWindows(int argc, char** argv);

    InstallerPlatform& _platform;
};

}  // namespace Korvel::UnixInstaller
