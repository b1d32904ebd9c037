#pragma once

#include "Base/Common/DataAccess/IDataBase.h"

#include <memory>
#include <mutex>

namespace Korvel::CORE {

class ActionsQueue;
class ActionsResponseQueue;
class DataSource;
class IDataSource;
class IScheduler;
class IWorkerInputQueue;
class SchedulerClock;
class Worker;

/// The working parts of one running action system: queues, worker pool, scheduler with its
/// clock, and schedule store. Others get weak references only.
class ActionSystemDependencies {
public:
    /// Builds and starts every part; throws std::logic_error when the database is gone.
    explicit ActionSystemDependencies(std::weak_ptr<Common::IDataBase> database);
    /// Releases what is still held.
    virtual ~ActionSystemDependencies();
    ActionSystemDependencies(const ActionSystemDependencies&) = delete;
    ActionSystemDependencies& operator=(const ActionSystemDependencies&) = delete;

    /// The worker as the pool's input.
    std::weak_ptr<IWorkerInputQueue> GetWorkerInputQueue() const;
    std::weak_ptr<Worker> GetWorker() const;
    std::weak_ptr<IScheduler> GetScheduler() const;
    std::weak_ptr<SchedulerClock> GetSchedulerClock() const;
    std::weak_ptr<IDataSource> GetDataSource() const;
    /// Creates the schedule tables again when they are missing.
    void ResetDataSource();
    /// Releases the parts: clock, scheduler, response queue, action queue, worker (joins the pool), store.
    void Stop();

private:
    void CreateObjects();
    /// Releases the parts in stopping order; the mutex is held.
    void ReleaseObjects();

    std::shared_ptr<ActionsResponseQueue> _responses;
    std::shared_ptr<ActionsQueue> _actions;
    std::mutex _mutex;
    std::shared_ptr<IDataSource> _dataSource;
    std::shared_ptr<IScheduler> _scheduler;
    std::shared_ptr<SchedulerClock> _clock;
    std::shared_ptr<Worker> _worker;
    std::weak_ptr<Common::IDataBase> _database;
};

}  // namespace Korvel::CORE
