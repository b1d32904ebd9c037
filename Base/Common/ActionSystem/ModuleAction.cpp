#include "Base/Common/ActionSystem/ModuleAction.h"

#include "Base/Common/Platform/Platform.h"

namespace Korvel::Common {

ModuleAction::ModuleAction(const ActionParameters& parameters)
    : _parameters(parameters),
      _creationTime(std::chrono::time_point_cast<std::chrono::microseconds>(Platform::Clock().Now())) {}

}  // namespace Korvel::Common
