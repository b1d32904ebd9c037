#pragma once

#include "Base/Common/ActionSystem/Schedule.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace Korvel::CORE {

/// The timed and periodic actions kept in memory, handed to the worker when due.
class IScheduler {
public:
    virtual ~IScheduler() = default;
    /// Number of schedules held.
    virtual std::size_t CountSchedules() = 0;
    /// Hands every schedule due at `now` to the worker; periodic ones are put back first.
    virtual void Refresh(Common::ActionTimePoint now) = 0;
    /// Adds a copy; throws std::runtime_error when its action id is already held.
    virtual void AddSchedule(const Common::Schedule& schedule) = 0;
    /// Removes the schedule with that id; false when there is none.
    virtual bool DeleteSchedule(unsigned int id) = 0;
    /// Next execution of the earliest schedule; a second from now when there is none.
    virtual Common::ActionTimePoint GetNextExpiration() = 0;
    /// Called after every successful add, with the scheduler's list lock held.
    virtual void RegisterOnAddScheduleCallBack(std::function<void()> callback) = 0;
    /// Forgets the add callback.
    virtual void UnRegisterOnAddScheduleCallBack() = 0;
    /// A copy of the schedule with that id; empty when there is none.
    virtual std::shared_ptr<Common::Schedule> GetSchedule(unsigned int id) = 0;
};

}  // namespace Korvel::CORE
