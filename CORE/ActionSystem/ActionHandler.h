#pragma once

#include "Base/Common/ActionSystem/IActionSystem.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace Korvel::CORE {

class ActionSynchronizer;
class ActionSystemDependencies;
class IActionsResponseQueue;
class IDataSource;
class IScheduler;
class IWorkerInputQueue;

/// The working core of the action system: hands out action ids, runs actions synchronously or
/// on the pool, keeps scheduler and schedule store in step, and processes unclaimed responses.
class ActionHandler {
public:
    /// Takes its collaborators from the assembly and starts the synchroniser; throws
    /// std::runtime_error naming the first one missing.
    explicit ActionHandler(std::weak_ptr<ActionSystemDependencies> dependencies);
    ~ActionHandler();
    ActionHandler(const ActionHandler&) = delete;
    ActionHandler& operator=(const ActionHandler&) = delete;

    /// Stops the synchroniser: waiting synchronous callers receive empty responses.
    void Stop();
    /// The largest id in use plus one (1 when none); past 4294967295 the smallest free id.
    std::uint32_t GetNextValidActionId();
    /// Runs a copy under a new id on the pool and blocks for its response.
    Common::ActionResponse RunAction(const Common::ModuleAction& action);
    /// Queues a copy under a new id on the pool.
    void RunActionAsync(const Common::ModuleAction& action);
    /// Queues a copy under a new id on the pool once the delay has passed: the scheduler keeps it
    /// meanwhile, in memory only (never stored). A delay of zero or less queues it at once.
    void RunActionAsyncAfter(const Common::ModuleAction& action, std::chrono::seconds delay);
    /// Stores a copy under a new id and schedules it; the id, or 0 when refused. A copy that cannot
    /// be stored is scheduled in memory only.
    std::uint32_t AddScheduledAction(const Common::Schedule& schedule);
    /// Removes the schedule from store and scheduler; false when the id is not in use.
    bool DeleteScheduledAction(unsigned int id);
    /// Removes every stored schedule and forgets every id.
    bool DeleteScheduledActions();
    /// Schedules the stored schedules, with functions from the resolver.
    bool LoadSchedulesInScheduler(const Common::ActionFunctionResolver& resolver);
    /// Response of an asynchronous or scheduled action (on the synchroniser's reader thread).
    void OnNewActionResponseFromWorker(Common::ActionResponse response);
    /// True when the id is in use.
    bool IsActionInSystem(unsigned int id);

private:
    void Start();
    std::vector<Common::Schedule> LoadSchedulesDb();
    void InsertSchedulesIntoScheduler(const std::vector<Common::Schedule>& schedules,
                                      const std::shared_ptr<IScheduler>& scheduler);
    bool InsertActionId(unsigned int id);
    bool ExistActionIdInSystem(unsigned int id);
    void ReleaseActionId(unsigned int id);
    /// Marks or unmarks an id as possibly stored.
    void SetStored(unsigned int id, bool stored);
    bool SaveScheduleInDb(const Common::Schedule& schedule);
    void DeleteScheduleByActionIdInDb(unsigned int id);

    std::weak_ptr<ActionSystemDependencies> _dependencies;
    std::weak_ptr<IDataSource> _dataSource;
    std::weak_ptr<IScheduler> _scheduler;
    std::weak_ptr<IWorkerInputQueue> _workerInput;
    std::weak_ptr<IActionsResponseQueue> _workerOutput;
    std::unique_ptr<ActionSynchronizer> _synchronizer;
    std::set<std::uint32_t> _idsInSystem;
    /// Ids that may have a stored row (saved or read at load); ids mutex. Responses of other
    /// actions need no store access.
    std::set<std::uint32_t> _storedIds;
    std::mutex _idsMutex;
    std::mutex _storeMutex;
};

}  // namespace Korvel::CORE
