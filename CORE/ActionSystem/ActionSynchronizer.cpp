#include "CORE/ActionSystem/ActionSynchronizer.h"

#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/SignalHandling.h"

#include <boost/format.hpp>

#include <stdexcept>

namespace Korvel::CORE {

using Common::ActionResponse;
using Common::Logger;
using Common::ModuleAction;

ActionSynchronizer::ActionSynchronizer(std::weak_ptr<IWorkerInputQueue> workerInput,
                                       std::weak_ptr<IActionsResponseQueue> responses, Callback callback) {
    if (workerInput.expired()) throw std::runtime_error("Invalid action queue");
    if (responses.expired()) throw std::runtime_error("Invalid response queue");
    _workerInput = std::move(workerInput);
    _responses = std::move(responses);
    _callback = std::move(callback);
    Start();
}

ActionSynchronizer::~ActionSynchronizer() {
    KLOG_ENTER();
    Stop();
    KLOG_EXIT();
}

void ActionSynchronizer::Start() {
    KLOG_ENTER();
    _stop = false;
    std::promise<void> started;
    auto running = started.get_future();
    _reader = std::async(std::launch::async, &ActionSynchronizer::QueueReaderFunction, this, std::move(started));
    running.wait();
    KLOG_EXIT();
}

ActionResponse ActionSynchronizer::RunAction(ModuleAction& action) {
    {
        std::lock_guard lock(_waitersMutex);
        if (_stop) {
            KLOG_ERR(boost::format("ActionSynchronizer Stoping. Aborting action %d") % action.GetActionId());
            return ActionResponse();
        }
    }
    KLOG_SYS(">>");
    std::future<ActionResponse> response;
    {
        // Throws std::bad_weak_ptr when the worker is gone; held only for the push.
        std::shared_ptr<IWorkerInputQueue> input(_workerInput);
        if (action.GetActionId() == 0) throw std::runtime_error("Invalid parameter, Action id cannot be 0");

        std::lock_guard lock(_waitersMutex);
        if (_stop) {
            KLOG_ERR(boost::format("ActionSynchronizer Stoping. Aborting action %d") % action.GetActionId());
            return ActionResponse();
        }
        if (_waiters.count(action.GetActionId()) != 0) {
            KLOG_ERR("Invalid parameter, actionId is duplicated");
            throw std::runtime_error("Invalid parameter, actionId is duplicated");
        }
        KLOG_SYS(boost::format("Adding new pendignAction Code %d Id %d") % action.GetActionCode() %
                 action.GetActionId());
        response = _waiters[action.GetActionId()].get_future();
        action.SetSynchronous(true);
        try {
            input->push(action);
        } catch (...) {
            _waiters.erase(action.GetActionId());
            throw;
        }
        KLOG_SYS(boost::format("PendignAction pushed %d %d") % action.GetActionCode() % action.GetActionId());
    }
    ActionResponse result = response.get();
    KLOG_SYS("<<");
    return result;
}

void ActionSynchronizer::QueueReaderFunction(std::promise<void> started) {
    KLOG_SYS(">>");
    SetThreadName("ActionSynchronizer:QueueReaderFunction");
    SetThreadUnhandleCallback();
    started.set_value();
    try {
        while (!_stop) {
            ActionResponse current = GetNextResponseFromQueue();
            std::optional<std::promise<ActionResponse>> waiter;
            {
                std::lock_guard lock(_waitersMutex);
                auto found = _waiters.find(current.GetActionId());
                KLOG_SYS(boost::format("currentResponse.ActionId %s") % current.GetActionId());
                if (found != _waiters.end()) {
                    waiter.emplace(std::move(found->second));
                    _waiters.erase(found);
                }
            }
            if (waiter) {
                waiter->set_value(current);
                continue;
            }
            KLOG_SYS(boost::format("no thread is watting for actionId %d, posting a new action response in "
                                   "registered callback") %
                     current.GetActionId());
            PostOnNewActionResponse(current);
        }
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error in execution. ActionSynchronizer main thread aborted error:%s") % error.what());
        std::lock_guard lock(_waitersMutex);
        _stop = true;
    }
    KLOG_SYS("<<");
}

ActionResponse ActionSynchronizer::GetNextResponseFromQueue() {
    std::shared_ptr<IActionsResponseQueue> queue(_responses);
    return queue->pop();
}

void ActionSynchronizer::PostOnNewActionResponse(const ActionResponse& response) {
    if (!_callback) return;
    KLOG_SYS(boost::format("response actionId=%d") % response.GetActionId());
    _callback(response);
}

void ActionSynchronizer::Stop() {
    {
        std::lock_guard lock(_waitersMutex);
        _stop = true;
    }
    if (auto queue = _responses.lock()) {
        KLOG_INF("Sending exit response to blocked reader queue");
        queue->push(ActionResponse());
    }
    {
        std::lock_guard lock(_waitersMutex);
        for (auto& [id, waiter] : _waiters) {
            KLOG_INF("Sending exit response to all threads pending for a response");
            waiter.set_value(ActionResponse());
        }
        _waiters.clear();
    }
    if (_reader.valid()) _reader.wait();
}

}  // namespace Korvel::CORE
