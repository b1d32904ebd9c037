#pragma once

#include "Base/Common/ActionSystem/ActionParameters.h"

#include <chrono>
#include <memory>

namespace Korvel::Common {

class IModule;
class IActionSystem;
class VerifyAgent;

/// Before the agent removes itself, asks the remote-support module (through the core module's
/// broadcast) to uninstall the remote-control workstation agent and waits until its application is
/// gone. Never fails its caller: every failure and the time-out are only logged.
class KontrelUninstallWaiter {
public:
    static constexpr std::chrono::milliseconds KONTREL_UNINSTALL_POLL_INTERVAL_MS{1000};
    static constexpr int KONTREL_UNINSTALL_MAX_CHECKS = 90;
    static constexpr unsigned int BROADCAST_ACTION_CODE = 32010;
    static constexpr unsigned int KONTREL_UNINSTALL_ACTION_CODE = 30064;

    KontrelUninstallWaiter(std::weak_ptr<IModule> coreModule, std::weak_ptr<IActionSystem> actionSystem);
    virtual ~KontrelUninstallWaiter() = default;

    /// The whole procedure; `parameters` (those of the uninstall request) go with the broadcast.
    void Wait(const ActionParameters& parameters);

private:
    void BroadcastUninstallAction(IModule& coreModule, const ActionParameters& parameters);
    bool WaitUntilKontrelUninstalled(const VerifyAgent& verifier);

    std::weak_ptr<IModule> _coreModule;
    std::weak_ptr<IActionSystem> _actionSystem;
};

}  // namespace Korvel::Common
