#pragma once

#include "CORE/ActionSystem/IActionsQueue.h"
#include "CORE/ActionSystem/IActionsResponseQueue.h"
#include "CORE/ActionSystem/IWorkerInputQueue.h"

#include <memory>

namespace Korvel::CORE {

class ThreadPool;

/// The front of the worker pool: owns a pool of max(hardware threads, 2) threads.
class Worker : public IWorkerInputQueue {
public:
    /// Starts the pool over the two queues.
    Worker(std::weak_ptr<IActionsQueue> actions, std::weak_ptr<IActionsResponseQueue> responses);
    /// Lets the running actions finish and joins the pool threads.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    /// Hands the action to the pool; its response arrives later in the result queue.
    void push(const Common::ModuleAction& action) override;
    /// The pool's response queue.
    std::weak_ptr<IActionsResponseQueue> GetResultQueue() const;
    /// The pool size for a machine reporting `hardwareThreads` (0 when unknown).
    static std::size_t PoolSize(unsigned hardwareThreads) { return hardwareThreads <= 2 ? 2 : hardwareThreads; }

private:
    std::unique_ptr<ThreadPool> _pool;
};

}  // namespace Korvel::CORE
