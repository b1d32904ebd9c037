#include "CORE/ActionSystem/ActionHandler.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "CORE/ActionSystem/ActionSynchronizer.h"
#include "CORE/ActionSystem/ActionSystemDependencies.h"
#include "CORE/ActionSystem/IDataSource.h"
#include "CORE/ActionSystem/IScheduler.h"
#include "CORE/ActionSystem/Worker.h"

#include <boost/format.hpp>

#include <limits>
#include <stdexcept>

namespace Korvel::CORE {

using Common::ActionResponse;
using Common::ModuleAction;
using Common::Schedule;

ActionHandler::ActionHandler(std::weak_ptr<ActionSystemDependencies> dependencies)
    : _dependencies(std::move(dependencies)) {
    KLOG_DBG(">>");
    auto assembly = _dependencies.lock();
    if (!assembly) throw std::runtime_error("Dependencies cannnot be null");
    _workerInput = assembly->GetWorkerInputQueue();
    if (_workerInput.expired()) throw std::runtime_error("WorkerInputQueue cannnot be null");
    auto worker = assembly->GetWorker().lock();
    if (!worker) throw std::runtime_error("lockedWorker cannnot be null");
    _workerOutput = worker->GetResultQueue();
    if (_workerOutput.expired()) throw std::runtime_error("WorkerOutputQueue cannnot be null");
    _scheduler = assembly->GetScheduler();
    if (_scheduler.expired()) throw std::runtime_error("_scheduler cannnot be null");
    _dataSource = assembly->GetDataSource();
    if (_dataSource.expired()) throw std::runtime_error("_dataSource cannnot be null");
    Start();
    KLOG_DBG("<<");
}

ActionHandler::~ActionHandler() {
    _synchronizer.reset();
    KLOG_EXIT();
}

void ActionHandler::Start() {
    _synchronizer = std::make_unique<ActionSynchronizer>(
        _workerInput, _workerOutput, [this](ActionResponse response) { OnNewActionResponseFromWorker(response); });
    KLOG_INF("ActionHandler has been started");
}

void ActionHandler::Stop() {
    KLOG_INF("About to stop ActionSynchronizer");
    // Kept until destruction: callers that are still inside it get their empty responses from it.
    if (_synchronizer) _synchronizer->Stop();
    KLOG_INF("ActionSynchronizer has been stopped");
}

std::uint32_t ActionHandler::GetNextValidActionId() {
    std::lock_guard lock(_idsMutex);
    std::uint32_t id = 1;
    if (!_idsInSystem.empty()) {
        const std::uint32_t largest = *_idsInSystem.rbegin();
        if (largest < std::numeric_limits<std::uint32_t>::max()) {
            id = largest + 1;
        } else {
            // The ids ran out at the top: the smallest free one.
            for (const auto used : _idsInSystem) {
                if (used != id) break;
                if (id == std::numeric_limits<std::uint32_t>::max())
                    throw std::runtime_error("There is no free action id");
                ++id;
            }
        }
    }
    _idsInSystem.insert(id);
    return id;
}

void ActionHandler::ReleaseActionId(unsigned int id) {
    std::lock_guard lock(_idsMutex);
    _idsInSystem.erase(id);
}

void ActionHandler::SetStored(unsigned int id, bool stored) {
    std::lock_guard lock(_idsMutex);
    if (stored)
        _storedIds.insert(id);
    else
        _storedIds.erase(id);
}

bool ActionHandler::IsActionInSystem(unsigned int id) { return ExistActionIdInSystem(id); }

bool ActionHandler::ExistActionIdInSystem(unsigned int id) {
    std::lock_guard lock(_idsMutex);
    return _idsInSystem.count(id) != 0;
}

ActionResponse ActionHandler::RunAction(const ModuleAction& action) {
    ModuleAction copy(action);
    copy.SetSynchronous(true);
    copy.SetActionId(GetNextValidActionId());
    try {
        ActionResponse response = _synchronizer ? _synchronizer->RunAction(copy) : ActionResponse();
        ReleaseActionId(copy.GetActionId());
        return response;
    } catch (...) {
        ReleaseActionId(copy.GetActionId());
        throw;
    }
}

void ActionHandler::RunActionAsync(const ModuleAction& action) {
    auto worker = _workerInput.lock();
    if (!worker) {
        KLOG_ERR("error there is no worker");
        return;
    }
    ModuleAction copy(action);
    copy.SetSynchronous(false);
    copy.SetActionId(GetNextValidActionId());
    worker->push(copy);
}

void ActionHandler::RunActionAsyncAfter(const ModuleAction& action, std::chrono::seconds delay) {
    if (delay.count() <= 0) {
        RunActionAsync(action);
        return;
    }
    auto scheduler = _scheduler.lock();
    if (!scheduler) {
        KLOG_ERR("error there is no scheduler");
        return;
    }
    // A one-shot schedule that has no row: its response finds no stored id and only frees the id,
    // and a stop drops it with the scheduler, as the queued action it stands for would have been.
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(Common::Platform::Clock().Now());
    Schedule copy(action, now + delay, 0, 0);
    copy.SetSynchronous(false);
    const std::uint32_t id = GetNextValidActionId();
    copy.SetActionId(id);
    try {
        scheduler->AddSchedule(copy);
    } catch (...) {
        ReleaseActionId(id);
        throw;
    }
}

std::uint32_t ActionHandler::AddScheduledAction(const Schedule& schedule) {
    auto scheduler = _scheduler.lock();
    if (!scheduler) {
        KLOG_ERR("error there is no scheduler");
        return 0;
    }
    if (schedule.GetPeriodSeconds() < 0) {
        KLOG_ERR(boost::format("Refusing the schedule of action code %1%: negative period %2%") %
                 schedule.GetActionCode() % schedule.GetPeriodSeconds());
        return 0;
    }
    Schedule copy(schedule);
    copy.SetSynchronous(false);
    const std::uint32_t id = GetNextValidActionId();
    copy.SetActionId(id);
    // Stored before it can fire, so that its response never meets a row that is not there yet.
    SetStored(id, true);
    if (!SaveScheduleInDb(copy)) {
        // A full disk, say. A pushed task has been acknowledged to the broker already and comes no
        // more, so it is scheduled from memory all the same: it runs once, as long as the service
        // does not stop first. A periodic one is stored after a later run, once the store takes it.
        SetStored(id, false);
        KLOG_ERR(boost::format("Unable to store the schedule of action code %1%; it is scheduled in memory only") %
                 copy.GetActionCode());
    }
    try {
        scheduler->AddSchedule(copy);
    } catch (...) {
        DeleteScheduleByActionIdInDb(id);
        SetStored(id, false);
        ReleaseActionId(id);
        throw;
    }
    return id;
}

bool ActionHandler::DeleteScheduledAction(unsigned int id) {
    bool result = ExistActionIdInSystem(id);
    KLOG_DBG(">>");
    if (result) {
        DeleteScheduleByActionIdInDb(id);
        SetStored(id, false);
        if (auto scheduler = _scheduler.lock()) {
            result = scheduler->DeleteSchedule(id);
        } else {
            KLOG_ERR("error there is no scheduler");
        }
    }
    KLOG_DBG("<<");
    return result;
}

bool ActionHandler::DeleteScheduledActions() {
    KLOG_DBG(">>");
    KLOG_INF("Removing Schedules... Agent Stopping");
    bool result = false;
    try {
        auto store = std::shared_ptr<IDataSource>(_dataSource);
        if (store->DeleteSchedules()) {
            std::lock_guard lock(_idsMutex);
            _idsInSystem.clear();
            _storedIds.clear();
            result = true;
        }
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("error %s") % error.what());
    }
    KLOG_INF("Schedules Removed");
    KLOG_DBG("<<");
    return result;
}

bool ActionHandler::LoadSchedulesInScheduler(const Common::ActionFunctionResolver& resolver) {
    KLOG_ENTER();
    bool result = false;
    if (!resolver) {
        KLOG_ERR("no resolver");
    } else if (auto scheduler = _scheduler.lock(); !scheduler) {
        KLOG_WRN("ActionHandler working without db");
    } else {
        auto schedules = LoadSchedulesDb();
        KLOG_DBG(">>> ======================= loading schedules=======================");
        KLOG_INF(boost::format("schedules count=%d") % schedules.size());
        for (auto& schedule : schedules) {
            KLOG_DBG(boost::format("resolving function for actionCode=%d") % schedule.GetActionCode());
            schedule.SetFunction(resolver(schedule.GetActionCode(), schedule.GetParameters()));
        }
        KLOG_DBG("<<< ==============================================");
        InsertSchedulesIntoScheduler(schedules, scheduler);
        result = true;
    }
    KLOG_EXIT();
    return result;
}

std::vector<Schedule> ActionHandler::LoadSchedulesDb() {
    std::lock_guard lock(_storeMutex);
    auto store = _dataSource.lock();
    if (!store) {
        KLOG_WRN("ActionHandler working without db");
        return {};
    }
    try {
        return store->LoadSchedules();
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("DataSource throws %1%") % error.what());
        return {};
    }
}

void ActionHandler::InsertSchedulesIntoScheduler(const std::vector<Schedule>& schedules,
                                                 const std::shared_ptr<IScheduler>& scheduler) {
    for (const auto& schedule : schedules) {
        if (schedule.GetActionId() != 0) SetStored(schedule.GetActionId(), true);
        try {
            Schedule copy(schedule);
            if (copy.GetPeriodSeconds() < 0) {
                // It could never be put back after its run; left in the store untouched.
                KLOG_ERR(boost::format("Skipping stored schedule %1%: negative period %2%") % copy.GetActionId() %
                         copy.GetPeriodSeconds());
                continue;
            }
            if (InsertActionId(copy.GetActionId())) {
                scheduler->AddSchedule(copy);
            } else {
                KLOG_ERR("There is duplicated ActionId in DB :/ :/ :/ :/");
            }
        } catch (const std::exception& error) {
            KLOG_ERR(boost::format("error %s") % error.what());
        }
    }
}

bool ActionHandler::InsertActionId(unsigned int id) {
    KLOG_VER(">>");
    bool inserted = false;
    if (id == 0) {
        KLOG_WRN("ActionId cannot be 0 This will be delete it from db");
        DeleteScheduleByActionIdInDb(0);
    } else {
        std::lock_guard lock(_idsMutex);
        inserted = _idsInSystem.insert(id).second;
    }
    if (inserted) KLOG_DET(boost::format("ActionId %d has been inserted") % id);
    KLOG_VER("<<");
    return inserted;
}

bool ActionHandler::SaveScheduleInDb(const Schedule& schedule) {
    std::lock_guard lock(_storeMutex);
    auto store = _dataSource.lock();
    if (!store) {
        KLOG_WRN("ActionHandler working without db");
        return false;
    }
    try {
        return store->SaveSchedule(schedule);
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("DataSource throws %1%") % error.what());
        return false;
    }
}

void ActionHandler::DeleteScheduleByActionIdInDb(unsigned int id) {
    std::lock_guard lock(_storeMutex);
    auto store = _dataSource.lock();
    if (!store) {
        KLOG_WRN("ActionHandler working without db");
        return;
    }
    try {
        store->DeleteScheduleByActionId(id);
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("DataSource throws %1%") % error.what());
    }
}

void ActionHandler::OnNewActionResponseFromWorker(ActionResponse response) {
    KLOG_VER(">>");
    const auto id = response.GetActionId();
    auto scheduler = _scheduler.lock();
    if (!scheduler) {
        KLOG_WRN("working without db?");
        ReleaseActionId(id);
    } else if (!ExistActionIdInSystem(id)) {
        KLOG_ERR(boost::format("error where is this ActionId: %d from? It hasn't been registered before!!") % id);
    } else if (auto rearmed = scheduler->GetSchedule(id)) {
        // A periodic schedule, put back by the scheduler: its stored row takes the new next
        // execution in one transaction (the parameters are unchanged). One that could not be stored
        // when it was added gets its row here once the store takes it.
        if (SaveScheduleInDb(*rearmed)) SetStored(id, true);
        if (!scheduler->GetSchedule(id)) {  // deleted meanwhile
            DeleteScheduleByActionIdInDb(id);
            SetStored(id, false);
        }
    } else {
        // The row goes before the id, so a new schedule that gets the id keeps its row.
        bool stored;
        {
            std::lock_guard lock(_idsMutex);
            stored = _storedIds.erase(id) != 0;
            if (!stored) _idsInSystem.erase(id);
        }
        if (stored) {
            DeleteScheduleByActionIdInDb(id);
            ReleaseActionId(id);
        }
    }
    KLOG_VER("<<");
}

}  // namespace Korvel::CORE
