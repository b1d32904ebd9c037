#pragma once

#include "Base/Common/ActionSystem/Schedule.h"

#include <vector>

namespace Korvel::CORE {

/// Where timed and periodic actions are kept across restarts.
class IDataSource {
public:
    virtual ~IDataSource() = default;
    /// Every stored schedule, without functions.
    virtual std::vector<Common::Schedule> LoadSchedules() = 0;
    /// Stores the schedule and its parameters in one transaction (replacing a stored one with its
    /// id); false when nothing was written.
    virtual bool SaveSchedule(const Common::Schedule& schedule) = 0;
    /// Removes the schedule with that id and its parameters; false when the deletion failed.
    virtual bool DeleteScheduleByActionId(unsigned int id) = 0;
    /// Removes every stored schedule; false when the deletion failed.
    virtual bool DeleteSchedules() = 0;
};

}  // namespace Korvel::CORE
