#include "Base/Common/IO/KontrelUninstallWaiter.h"

#include "Base/Common/ActionSystem/IActionSystem.h"
#include "Base/Common/Mac/VerifyAgent.h"
#include "Base/Common/ModuleSystem/IModule.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <exception>

namespace Korvel::Common {

KontrelUninstallWaiter::KontrelUninstallWaiter(std::weak_ptr<IModule> coreModule,
                                               std::weak_ptr<IActionSystem> actionSystem)
    : _coreModule(std::move(coreModule)), _actionSystem(std::move(actionSystem)) {}

void KontrelUninstallWaiter::Wait(const ActionParameters& parameters) {
    KLOG_ENTER();
    try {
        const VerifyAgent verifier;
        if (!verifier.Verify()) {
            KLOG_INF("The KONTREL agent is not installed. Continuing with DEXMON uninstall");
            KLOG_EXIT();
            return;
        }
        const auto coreModule = _coreModule.lock();
        if (!coreModule) {
            KLOG_WRN("Core module is not available. Continuing with DEXMON uninstall");
            KLOG_EXIT();
            return;
        }
        BroadcastUninstallAction(*coreModule, parameters);
        if (!WaitUntilKontrelUninstalled(verifier))
            KLOG_WRN(
                "Timed out waiting for the KONTREL agent uninstall to finish. Continuing with the DEXMON "
                "uninstall anyway");
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Failed while waiting for the KONTREL agent uninstall: %1%. Continuing with the "
                               "DEXMON uninstall anyway") %
                 error.what());
    }
    KLOG_EXIT();
}

void KontrelUninstallWaiter::BroadcastUninstallAction(IModule& coreModule, const ActionParameters& parameters) {
    ActionParameters broadcast(parameters);
    broadcast.Set<std::uint32_t>("BroadCastActionCode", KONTREL_UNINSTALL_ACTION_CODE);
    const ModuleAction action = coreModule.GetAction(BROADCAST_ACTION_CODE, broadcast);
    // An action system that is gone throws std::bad_weak_ptr, which Wait logs.
    std::shared_ptr<IActionSystem>(_actionSystem)->RunActionAsync(action);
}

bool KontrelUninstallWaiter::WaitUntilKontrelUninstalled(const VerifyAgent& verifier) {
    for (int check = 0; check < KONTREL_UNINSTALL_MAX_CHECKS; ++check) {
        if (!verifier.Verify()) return true;
        Platform::Sleeper().SleepFor(KONTREL_UNINSTALL_POLL_INTERVAL_MS);
    }
    return false;
}

}  // namespace Korvel::Common
