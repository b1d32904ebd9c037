#include "CORE/ActionSystem/ActionSystem.h"

#include "Base/Common/Util/Logger.h"
#include "CORE/ActionSystem/ActionHandler.h"
#include "CORE/ActionSystem/ActionSystemDependencies.h"

#include <boost/format.hpp>

namespace Korvel::CORE {

using Common::ActionResponse;
using Common::ModuleAction;
using Common::Schedule;

ActionSystem::CallScope::CallScope(ActionSystem& owner) : _owner(owner) { ++_owner._callsInProgress; }

ActionSystem::CallScope::~CallScope() {
    std::lock_guard lock(_owner._callsMutex);
    if (--_owner._callsInProgress == 0) _owner._callsDone.notify_all();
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
    auto dependencies = std::make_shared<ActionSystemDependencies>(_database);
    try {
        _handler = std::make_unique<ActionHandler>(dependencies);
    } catch (...) {
        dependencies->Stop();
        throw;
    }
    _dependencies = std::move(dependencies);
    _running = true;
    KLOG_EXIT();
    return true;
}

bool ActionSystem::Stop() {
    std::lock_guard lock(_lifecycleMutex);
    KLOG_ENTER();
    if (!_running) return false;
    KLOG_ENTER();
    _running = false;
    _handler->Stop();
    {
        // Calls that passed the gate leave the handler and assembly before they go away; waiting
        // synchronous callers were just released, and every other call is short.
        std::unique_lock calls(_callsMutex);
        while (!_callsDone.wait_for(calls, std::chrono::seconds(5), [this] { return _callsInProgress == 0; }))
            KLOG_WRN(boost::format("Waiting for %1% action system calls in progress") % _callsInProgress.load());
    }
    _dependencies->Stop();
    _handler.reset();
    _dependencies.reset();
    _schedulesLoaded = false;
    KLOG_EXIT();
    return true;
}

void ActionSystem::ForceSchedulesLoaded() { _schedulesLoaded = true; }

void ActionSystem::RestartTables() {
    CallScope scope(*this);
    if (_running) _dependencies->ResetDataSource();
}

bool ActionSystem::PassesStopGate() {
    // Throws std::bad_weak_ptr when the core's flag is gone.
    const std::shared_ptr<std::atomic<bool>> stopFlag(_stopFlag);
    if (*stopFlag || !_running) {
        KLOG_INF("Action system is stopped");
        return false;
    }
    return true;
}

std::uint32_t ActionSystem::AddScheduledAction(const Schedule& schedule) {
    KLOG_ENTER();
    CallScope scope(*this);
    if (!PassesStopGate()) return 0;
    if (!_schedulesLoaded) {
        KLOG_WRN("Schedules from db haven't been loaded");
        return 0;
    }
    KLOG_EXIT();
    return _handler->AddScheduledAction(schedule);
}

bool ActionSystem::DeleteScheduledAction(unsigned int actionId) {
    KLOG_ENTER();
    CallScope scope(*this);
    if (!PassesStopGate()) return false;
    if (!_schedulesLoaded) {
        KLOG_WRN("Schedules from db haven't been loaded");
        return false;
    }
    KLOG_EXIT();
    return _handler->DeleteScheduledAction(actionId);
}

ActionResponse ActionSystem::RunAction(const ModuleAction& action) {
    KLOG_ENTER();
    CallScope scope(*this);
    if (!PassesStopGate()) return ActionResponse();
    if (!_schedulesLoaded && action.GetActionCode() != FIRST_CONFIGURATION_ACTION) {
        KLOG_WRN("Schedules from db haven't been loaded");
        return ActionResponse();
    }
    KLOG_EXIT();
    return _handler->RunAction(action);
}

void ActionSystem::RunActionAsync(const ModuleAction& action) {
    KLOG_ENTER();
    CallScope scope(*this);
    if (!PassesStopGate()) return;
    if (!_schedulesLoaded) {
        KLOG_WRN("Schedules from db haven't been loaded");
        return;
    }
    _handler->RunActionAsync(action);
    KLOG_EXIT();
}

bool ActionSystem::LoadSchedulesInScheduler(const Common::ActionFunctionResolver& resolver) {
    KLOG_ENTER();
    CallScope scope(*this);
    bool result = false;
    if (PassesStopGate() && !_schedulesLoaded.exchange(true)) result = _handler->LoadSchedulesInScheduler(resolver);
    KLOG_EXIT();
    return result;
}

}  // namespace Korvel::CORE
