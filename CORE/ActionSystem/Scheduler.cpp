#include "CORE/ActionSystem/Scheduler.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <algorithm>
#include <stdexcept>

namespace Korvel::CORE {

using Common::ActionTimePoint;
using Common::Logger;
using Common::Schedule;

bool CompareScheduleByNextExecution(const Schedule& a, const Schedule& b) {
    return a.GetNextExecution() < b.GetNextExecution();
}

Scheduler::Scheduler(std::weak_ptr<IWorkerInputQueue> worker) : _worker(std::move(worker)) {}

Scheduler::~Scheduler() {
    KLOG_DBG(">>");
    std::lock_guard lock(_listMutex);
    _list.clear();
    KLOG_DBG("<<");
}

std::size_t Scheduler::CountSchedules() {
    std::lock_guard lock(_listMutex);
    return _list.size();
}

void Scheduler::AddSchedule(const Schedule& schedule) {
    std::lock_guard lock(_listMutex);
    const auto id = schedule.GetActionId();
    if (std::any_of(_list.begin(), _list.end(), [id](const Schedule& s) { return s.GetActionId() == id; })) {
        KLOG_ERR("Scheduler::AddSchedule Schedule already exists");
        throw std::runtime_error("Scheduler::AddSchedule Schedule already exists");
    }
    // The list stays sorted: inserting after every earlier-or-equal schedule is what appending
    // and a stable sort would give.
    _list.insert(std::upper_bound(_list.begin(), _list.end(), schedule, CompareScheduleByNextExecution), schedule);
    if (_onAdd) _onAdd();
}

void Scheduler::Refresh(ActionTimePoint now) {
    std::unique_lock refresh(_refreshMutex, std::try_to_lock);
    if (!refresh.owns_lock()) {
        KLOG_SYS("Busy");
        return;
    }
    KLOG_VER(boost::format("pending schedules %d") % CountSchedules());
    _refreshTime = now;
    while (auto schedule = NextReadyForExecution()) {
        if (schedule->GetNextExecution() > _refreshTime)
            throw std::logic_error("FATAL ERROR: NextExecution MUST in the future");
        const auto expiration = schedule->GetExpirationSeconds();
        const bool expired =
            expiration > 0 && schedule->GetNextExecution() + std::chrono::seconds(expiration) < _refreshTime;
        KLOG_SYS(boost::format("ActionCode %d ActionId %d is expired %s") % schedule->GetActionCode() %
                 schedule->GetActionId() % (expired ? 1 : 0));
        if (schedule->GetPeriodSeconds() != 0) ReschedulePeriodicSchedule(*schedule);
        if (!expired) SendActionToRunner(*schedule);
    }
}

std::shared_ptr<Schedule> Scheduler::NextReadyForExecution() {
    KLOG_SYS("!");
    std::lock_guard lock(_listMutex);
    if (_list.empty() || _list.front().GetNextExecution() > _refreshTime) return nullptr;
    KLOG_SYS(boost::format("new ready for execution ActionCode %d ActionId %d") % _list.front().GetActionCode() %
             _list.front().GetActionId());
    auto ready = std::make_shared<Schedule>(std::move(_list.front()));
    _list.erase(_list.begin());
    return ready;
}

void Scheduler::ReschedulePeriodicSchedule(const Schedule& schedule) {
    const ActionTimePoint next = schedule.GetNextExecution();
    const std::chrono::seconds period(schedule.GetPeriodSeconds());
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(_refreshTime - next);
    const auto steps = elapsed.count() / period.count();
    Schedule again(schedule);
    ActionTimePoint rearmed = next + steps * period;
    if (rearmed <= _refreshTime) rearmed += period;
    if (rearmed <= _refreshTime)
        throw std::logic_error("FATAL ERROR Scheduler::ReschedulePeriodicSchedule: NextExecution MUST in the future");
    again.SetNextExecution(rearmed);
    AddSchedule(again);
}

void Scheduler::SendActionToRunner(const Common::ModuleAction& action) {
    std::lock_guard lock(_listMutex);
    auto worker = _worker.lock();
    if (!worker) {
        KLOG_ERR("Output queue does not exist");
        return;
    }
    KLOG_DBG(boost::format("ActionId %1%, ActionCode %2%") % action.GetActionId() % action.GetActionCode());
    worker->push(action);
}

ActionTimePoint Scheduler::GetNextExpiration() {
    std::lock_guard lock(_listMutex);
    if (_list.empty())
        return std::chrono::time_point_cast<std::chrono::microseconds>(Common::Platform::Clock().Now()) +
               std::chrono::seconds(1);
    return _list.front().GetNextExecution();
}

bool Scheduler::DeleteSchedule(unsigned int id) {
    std::lock_guard lock(_listMutex);
    auto found = std::find_if(_list.begin(), _list.end(), [id](const Schedule& s) { return s.GetActionId() == id; });
    if (found == _list.end()) return false;
    _list.erase(found);  // erasing keeps the order
    KLOG_VER("Scheduler has been deleted");
    return true;
}

std::shared_ptr<Schedule> Scheduler::GetSchedule(unsigned int id) {
    std::lock_guard lock(_listMutex);
    auto found = std::find_if(_list.begin(), _list.end(), [id](const Schedule& s) { return s.GetActionId() == id; });
    if (found == _list.end()) return nullptr;
    return std::make_shared<Schedule>(*found);
}

void Scheduler::RegisterOnAddScheduleCallBack(std::function<void()> callback) { _onAdd = std::move(callback); }

void Scheduler::UnRegisterOnAddScheduleCallBack() { _onAdd = nullptr; }

}  // namespace Korvel::CORE
