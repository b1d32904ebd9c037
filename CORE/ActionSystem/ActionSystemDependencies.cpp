#include "CORE/ActionSystem/ActionSystemDependencies.h"

#include "Base/Common/Util/Logger.h"
#include "CORE/ActionSystem/ActionsQueue.h"
#include "CORE/ActionSystem/ActionsResponseQueue.h"
#include "CORE/ActionSystem/DataSource.h"
#include "CORE/ActionSystem/Scheduler.h"
#include "CORE/ActionSystem/SchedulerClock.h"
#include "CORE/ActionSystem/Worker.h"

#include <stdexcept>

namespace Korvel::CORE {

ActionSystemDependencies::ActionSystemDependencies(std::weak_ptr<Common::IDataBase> database) {
    if (database.expired()) throw std::logic_error("ActionSystemDependencies Unable to start without a db connection");
    _database = std::move(database);
    CreateObjects();
}

ActionSystemDependencies::~ActionSystemDependencies() {
    KLOG_EXIT();
    // Threads first: the clock, then the pool.
    _clock.reset();
    _worker.reset();
}

void ActionSystemDependencies::CreateObjects() {
    std::lock_guard lock(_mutex);
    KLOG_DBG(">>");
    try {
        _actions = std::make_shared<ActionsQueue>();
        _responses = std::make_shared<ActionsResponseQueue>();
        _worker = std::make_shared<Worker>(_actions, _responses);
        _scheduler = std::make_shared<Scheduler>(std::weak_ptr<IWorkerInputQueue>(_worker));
        _dataSource = std::make_shared<DataSource>(_database);
        _clock = std::make_shared<SchedulerClock>(_scheduler);
        _clock->ArmClock();
    } catch (...) {
        ReleaseObjects();
        throw;
    }
    KLOG_DBG("<<");
}

std::weak_ptr<IWorkerInputQueue> ActionSystemDependencies::GetWorkerInputQueue() const {
    return std::weak_ptr<IWorkerInputQueue>(_worker);
}

std::weak_ptr<Worker> ActionSystemDependencies::GetWorker() const { return _worker; }

std::weak_ptr<IScheduler> ActionSystemDependencies::GetScheduler() const { return _scheduler; }

std::weak_ptr<SchedulerClock> ActionSystemDependencies::GetSchedulerClock() const { return _clock; }

std::weak_ptr<IDataSource> ActionSystemDependencies::GetDataSource() const { return _dataSource; }

void ActionSystemDependencies::ResetDataSource() {
    std::lock_guard lock(_mutex);
    DataSource temporary(_database);
}

void ActionSystemDependencies::Stop() {
    std::lock_guard lock(_mutex);
    KLOG_DBG(">>");
    ReleaseObjects();
    KLOG_DBG("<<");
}

void ActionSystemDependencies::ReleaseObjects() {
    _clock.reset();
    _scheduler.reset();
    _responses.reset();
    _actions.reset();
    _worker.reset();
    _dataSource.reset();
}

}  // namespace Korvel::CORE
