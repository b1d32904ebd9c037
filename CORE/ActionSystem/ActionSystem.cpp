#include "CORE/ActionSystem/ActionSystem.h"

#include "Base/Common/Util/Logger.h"
#include "CORE/ActionSystem/ActionHandler.h"
#include "CORE/ActionSystem/ActionSystemDependencies.h"

#include <boost/format.hpp>

namespace Korvel::CORE {

using Common::ActionResponse;
using Common::ModuleAction;
using Common::Schedule;

namespace {

// How often Stop reports the calls it still waits for.
constexpr std::chrono::seconds CALLS_IN_FLIGHT_REPORT{5};

}  // namespace

ActionSystem::SessionUse::~SessionUse() {
    if (_session == nullptr) return;
    std::lock_guard gate(_owner._gateMutex);
    if (--_owner._inFlight == 0) _owner._callsEnded.NotifyAll();
}

ActionSystem::ActionSystem(std::weak_ptr<Common::IDataBase> database, std::weak_ptr<std::atomic<bool>> stopFlag)
    : _stopFlag(std::move(stopFlag)), _database(std::move(database)) {
    Start();
}

ActionSystem::~ActionSystem() {
    KLOG_EXIT();
    // The core stops it first; a running one is still taken down in order.
    if (_running) Stop();
}

bool ActionSystem::Start() {
    std::lock_guard lock(_lifecycleMutex);
    KLOG_ENTER();
    if (_running) return false;
    auto session = std::make_shared<Session>();
    session->dependencies = std::make_shared<ActionSystemDependencies>(_database);
    try {
        session->handler = std::make_unique<ActionHandler>(session->dependencies);
    } catch (...) {
        session->dependencies->Stop();
        throw;
    }
    {
        std::lock_guard gate(_gateMutex);
        _session = std::move(session);
    }
    _running = true;
    KLOG_EXIT();
    return true;
}

bool ActionSystem::Stop() {
    std::lock_guard lock(_lifecycleMutex);
    KLOG_ENTER();
    if (!_running) return false;
    KLOG_ENTER();
    std::shared_ptr<Session> session;
    {
        std::lock_guard gate(_gateMutex);
        session = std::move(_session);  // from here on every call is refused
    }
    _running = false;
    session->handler->Stop();  // releases the waiting synchronous callers
    {
        // The calls that passed the gate end before the session goes away; every one is short
        // now that the synchronous callers are released.
        std::unique_lock gate(_gateMutex);
        while (!_callsEnded.WaitFor(gate, CALLS_IN_FLIGHT_REPORT, [this] { return _inFlight == 0; }))
            KLOG_WRN(boost::format("Waiting for %1% action system calls in progress") % _inFlight);
    }
    session->dependencies->Stop();
    session->handler.reset();
    session->dependencies.reset();
    session.reset();
    _schedulesLoaded = false;
    KLOG_EXIT();
    return true;
}

void ActionSystem::ForceSchedulesLoaded() { _schedulesLoaded = true; }

void ActionSystem::RestartTables() {
    const SessionUse use(*this, Admit());
    if (use) use.Dependencies().ResetDataSource();
}

ActionSystem::Session* ActionSystem::Admit() {
    std::lock_guard gate(_gateMutex);
    if (!_session) return nullptr;
    ++_inFlight;
    return _session.get();
}

ActionSystem::SessionUse ActionSystem::Enter() {
    // Throws std::bad_weak_ptr when the core's flag is gone.
    const std::shared_ptr<std::atomic<bool>> stopFlag(_stopFlag);
    Session* const session = *stopFlag ? nullptr : Admit();
    if (session == nullptr) KLOG_INF("Action system is stopped");
    return SessionUse(*this, session);
}

std::uint32_t ActionSystem::AddScheduledAction(const Schedule& schedule) {
    KLOG_ENTER();
    const auto use = Enter();
    if (!use) return 0;
    if (!_schedulesLoaded) {
        KLOG_WRN("Schedules from db haven't been loaded");
        return 0;
    }
    KLOG_EXIT();
    return use.Handler().AddScheduledAction(schedule);
}

bool ActionSystem::DeleteScheduledAction(unsigned int actionId) {
    KLOG_ENTER();
    const auto use = Enter();
    if (!use) return false;
    if (!_schedulesLoaded) {
        KLOG_WRN("Schedules from db haven't been loaded");
        return false;
    }
    KLOG_EXIT();
    return use.Handler().DeleteScheduledAction(actionId);
}

ActionResponse ActionSystem::RunAction(const ModuleAction& action) {
    KLOG_ENTER();
    const auto use = Enter();
    if (!use) return ActionResponse();
    if (!_schedulesLoaded && action.GetActionCode() != FIRST_CONFIGURATION_ACTION) {
        KLOG_WRN("Schedules from db haven't been loaded");
        return ActionResponse();
    }
    KLOG_EXIT();
    return use.Handler().RunAction(action);
}

void ActionSystem::RunActionAsync(const ModuleAction& action) {
    KLOG_ENTER();
    const auto use = Enter();
    if (!use) return;
    if (!_schedulesLoaded) {
        KLOG_WRN("Schedules from db haven't been loaded");
        return;
    }
    use.Handler().RunActionAsync(action);
    KLOG_EXIT();
}

void ActionSystem::RunActionAsyncAfter(const ModuleAction& action, std::chrono::seconds delay) {
    KLOG_ENTER();
    const auto use = Enter();
    if (!use) return;
    if (!_schedulesLoaded) {
        KLOG_WRN("Schedules from db haven't been loaded");
        return;
    }
    use.Handler().RunActionAsyncAfter(action, delay);
    KLOG_EXIT();
}

bool ActionSystem::LoadSchedulesInScheduler(const Common::ActionFunctionResolver& resolver) {
    KLOG_ENTER();
    bool result = false;
    {
        const auto use = Enter();
        if (use && !_schedulesLoaded.exchange(true)) result = use.Handler().LoadSchedulesInScheduler(resolver);
    }
    KLOG_EXIT();
    return result;
}

}  // namespace Korvel::CORE
