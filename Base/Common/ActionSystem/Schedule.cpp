#include "Base/Common/ActionSystem/Schedule.h"

namespace Korvel::Common {

Schedule::Schedule(const ModuleAction& action, ActionTimePoint nextExecution, std::int64_t expirationSeconds,
                   std::int64_t periodSeconds)
    : ModuleAction(action),
      _nextExecution(nextExecution),
      _expirationSeconds(expirationSeconds),
      _periodSeconds(periodSeconds) {}

Schedule::Schedule(const ActionParameters& parameters) : ModuleAction(parameters) {}

}  // namespace Korvel::Common
