#pragma once

#include "CORE/ActionSystem/IActionsQueue.h"
#include "CORE/ActionSystem/IActionsResponseQueue.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Korvel::CORE {

/// A fixed set of threads that take actions from the action queue, run them and push one
/// response per action (carrying the action's id) into the response queue.
class ThreadPool {
public:
    /// Starts `count` threads, one after the other; returns when all of them run.
    ThreadPool(std::weak_ptr<IActionsQueue> actions, std::weak_ptr<IActionsResponseQueue> responses, std::size_t count);
    /// Waits for the pending actions, then stops and joins the threads.
    virtual ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    /// Queues a copy of the action and wakes one thread; dropped when the action queue is gone.
    void AddAction(const Common::ModuleAction& action);
    /// Blocks until no accepted action is pending.
    void WaitAll();
    /// Stops and joins the threads once; with `waitPending` it first waits like WaitAll.
    void JoinAll(bool waitPending);
    /// The queue the responses go to.
    std::weak_ptr<IActionsResponseQueue> GetResultQueue() const { return _responses; }
    /// Operating-system thread numbers of the pool threads, in start order.
    std::vector<std::uint32_t> GetThreadsIds() const { return _threadIds; }

private:
    void Task(std::size_t index);
    /// Forgets the queued actions once the action queue has been released; queue mutex held.
    void DropQueuedIfReleased();

    std::vector<std::thread> _threads;
    std::vector<std::uint32_t> _threadIds;
    std::weak_ptr<IActionsQueue> _actions;
    std::weak_ptr<IActionsResponseQueue> _responses;
    std::atomic<std::int32_t> _pending{0};
    std::atomic<bool> _stop{false};
    std::atomic<bool> _joined{false};
    std::condition_variable _work;
    std::condition_variable _done;
    std::mutex _doneMutex;
    std::mutex _queueMutex;
    /// Actions in the action queue that no thread has taken yet; queue mutex.
    std::int32_t _queued = 0;
    std::mutex _joinMutex;
};

}  // namespace Korvel::CORE
