#pragma once

#include "UnixInstaller/AgentUnixInstaller/InstallerPlatform.h"

namespace Korvel::UnixInstaller {

class InstallerMainWindow;
class PrivacyPolicyWindow;
class UninstallerWindow;

/// The program's start: the command-line install with arguments, the windows without.
class InstallerEntry {
public:
    explicit InstallerEntry(InstallerPlatform& platform) : _platform(platform) {}

    /// Runs the mode the arguments choose and returns the exit status.
    int Run(int argc, char** argv);

    /// After the policy is accepted: the uninstaller for an installed agent, else the main window.
    static void ConnectFlow(InstallerPlatform& platform, PrivacyPolicyWindow& privacy,
                            InstallerMainWindow& installerWindow, UninstallerWindow& uninstaller);

private:
    int RunWindows(int argc, char** argv);

    InstallerPlatform& _platform;
};

}  // namespace Korvel::UnixInstaller
