#pragma once

#include "Base/Common/ActionSystem/ActionParameters.h"
#include "Base/Common/ActionSystem/ActionResponse.h"
#include "Base/Common/ActionSystem/ModuleAction.h"
#include "Base/Common/ActionSystem/Schedule.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace Korvel::Common {

/// Rebuilds the function of a stored action from its code and parameters (empty when nobody
/// handles the code).
using ActionFunctionResolver =
    std::function<ModuleAction::Function(std::uint32_t actionCode, ActionParameters& parameters)>;

/// The core's action system: runs actions at once, in the background or on a schedule.
/// Implementations are safe to call from any thread.
class IActionSystem {
public:
    virtual ~IActionSystem() = default;
    /// Stores and persists a copy under a new action id and returns that id; 0 when refused.
    virtual std::uint32_t AddScheduledAction(const Schedule& schedule) = 0;
    /// Removes the schedule and its stored copy; false when the id is unknown or refused.
    virtual bool DeleteScheduledAction(unsigned int actionId) = 0;
    /// Runs a copy on a worker with a fresh id and blocks for its response; empty when refused.
    virtual ActionResponse RunAction(const ModuleAction& action) = 0;
    /// Queues a copy with a fresh id for a worker and returns at once.
    virtual void RunActionAsync(const ModuleAction& action) = 0;
    /// Queues a copy with a fresh id for a worker once the delay has passed and returns at once; no
    /// worker is held meanwhile. Kept in memory only: a stop forgets it, a restart does not run it.
    virtual void RunActionAsyncAfter(const ModuleAction& action, std::chrono::seconds delay) = 0;
    /// Loads the stored schedules, rebuilding each function through the resolver.
    virtual bool LoadSchedulesInScheduler(const ActionFunctionResolver& resolver) = 0;
};

}  // namespace Korvel::Common
