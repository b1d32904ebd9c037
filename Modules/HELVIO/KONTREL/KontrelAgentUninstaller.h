#pragma once

namespace Korvel::Helvio {

/// Removes the remote-control workstation agent through its own uninstall script.
class KontrelAgentUninstaller {
public:
    /// When the workstation application is present, starts the uninstall script in the background
    /// (the call returns at once); otherwise only logs.
    static void UninstallKontrelAgent();
};

}  // namespace Korvel::Helvio
