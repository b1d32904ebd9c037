#pragma once

#include "CORE/ActionSystem/IScheduler.h"
#include "CORE/ActionSystem/IWorkerInputQueue.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Korvel::CORE {

/// True when a's next execution is earlier than b's.
bool CompareScheduleByNextExecution(const Common::Schedule& a, const Common::Schedule& b);

/// The schedules in a vector sorted by next execution; due ones go to the worker's input.
class Scheduler : public IScheduler {
public:
    /// An empty scheduler feeding `worker`.
    explicit Scheduler(std::weak_ptr<IWorkerInputQueue> worker);
    ~Scheduler() override;

    std::size_t CountSchedules() override;
    void Refresh(Common::ActionTimePoint now) override;
    void AddSchedule(const Common::Schedule& schedule) override;
    bool DeleteSchedule(unsigned int id) override;
    Common::ActionTimePoint GetNextExpiration() override;
    void RegisterOnAddScheduleCallBack(std::function<void()> callback) override;
    void UnRegisterOnAddScheduleCallBack() override;
    std::shared_ptr<Common::Schedule> GetSchedule(unsigned int id) override;

private:
    std::shared_ptr<Common::Schedule> NextReadyForExecution();
    void ReschedulePeriodicSchedule(const Common::Schedule& schedule);
    void SendActionToRunner(const Common::ModuleAction& action);

    std::vector<Common::Schedule> _list;
    std::mutex _listMutex;
    std::weak_ptr<IWorkerInputQueue> _worker;
    Common::ActionTimePoint _refreshTime{};
    std::function<void()> _onAdd;
    std::mutex _refreshMutex;
};

}  // namespace Korvel::CORE
