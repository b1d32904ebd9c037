#include "CORE/ActionSystem/ActionSystem.h"

#include "Base/Common/Util/Logger.h"
#include "CORE/ActionSystem/ActionHandler.h"
#include "CORE/ActionSystem/ActionSystemDependencies.h"

#include <boost/format.hpp>

namespace Korvel::CORE {

using Common::ActionResponse;
using Common::ModuleAction;
using Common::Schedule;

ActionSystem::SessionUse::SessionUse(ActionSystem& owner, std::shared_ptr<Session> session)
    : _owner(owner), _session(std::move(session)) {}

ActionSystem::SessionUse::~SessionUse() {
    if (!_session) return;
    _session.reset();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!_owner._stopWaiting) return;
    std::lock_guard lock(_owner._sessionMutex);
    _owner._sessionReleased.notify_all();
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
        std::lock_guard sessionLock(_sessionMutex);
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
        std::lock_guard sessionLock(_sessionMutex);
        session = std::move(_session);
    }
    _running = false;
    session->handler->Stop();
    _stopWaiting = true;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    {
        // Calls that passed the gate let go of the session before it goes away; waiting
        // synchronous callers were just released, and every other call is short.
        std::unique_lock sessionLock(_sessionMutex);
        while (!_sessionReleased.wait_for(sessionLock, std::chrono::seconds(5),
                                          [&] { return session.use_count() == 1; }))
            KLOG_WRN(boost::format("Waiting for %1% action system calls in progress") % (session.use_count() - 1));
    }
    _stopWaiting = false;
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
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(_sessionMutex);
        session = _session;
    }
    SessionUse use(*this, std::move(session));
    if (use) use.Dependencies().ResetDataSource();
}

ActionSystem::SessionUse ActionSystem::Enter() {
    // Throws std::bad_weak_ptr when the core's flag is gone.
    const std::shared_ptr<std::atomic<bool>> stopFlag(_stopFlag);
    std::shared_ptr<Session> session;
    if (!*stopFlag) {
        std::lock_guard lock(_sessionMutex);
        session = _session;
    }
    if (!session) KLOG_INF("Action system is stopped");
    return SessionUse(*this, std::move(session));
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
