#pragma once

#include "CORE/ActionSystem/IActionsResponseQueue.h"
#include "CORE/ActionSystem/IWorkerInputQueue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>

namespace Korvel::CORE {

/// Turns the pool's queues into blocking calls: a synchronous caller waits for the response with
/// its action id; a reader thread hands every other response to the owner's callback.
class ActionSynchronizer {
public:
    /// Receives every response that no caller waits for, on the reader thread.
    using Callback = std::function<void(Common::ActionResponse)>;

    /// Starts the reader; throws std::runtime_error when either queue is gone.
    ActionSynchronizer(std::weak_ptr<IWorkerInputQueue> workerInput, std::weak_ptr<IActionsResponseQueue> responses,
                       Callback callback);
    /// Stops (releasing every waiting caller) and waits for the reader.
    ~ActionSynchronizer();
    ActionSynchronizer(const ActionSynchronizer&) = delete;
    ActionSynchronizer& operator=(const ActionSynchronizer&) = delete;

    /// Marks the action synchronous, runs it on the pool and blocks for its response; an empty
    /// response once stopped. Throws std::runtime_error for id 0 or an id already waited for.
    Common::ActionResponse RunAction(Common::ModuleAction& action);
    /// Releases every waiting caller with an empty response and ends the reader; repeatable.
    void Stop();

private:
    void Start();
    void QueueReaderFunction(std::promise<void> started);
    Common::ActionResponse GetNextResponseFromQueue();
    void PostOnNewActionResponse(const Common::ActionResponse& response);

    std::weak_ptr<IWorkerInputQueue> _workerInput;
    std::weak_ptr<IActionsResponseQueue> _responses;
    Callback _callback;
    std::atomic<bool> _stop{false};
    std::future<void> _reader;
    std::map<std::uint32_t, std::promise<Common::ActionResponse>> _waiters;
    std::mutex _waitersMutex;
};

}  // namespace Korvel::CORE
