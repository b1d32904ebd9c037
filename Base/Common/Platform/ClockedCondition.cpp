#include "Base/Common/Platform/ClockedCondition.h"

#include "Base/Common/Platform/Platform.h"

namespace Korvel::Common::Platform {

ClockedCondition::ClockedCondition() : _clock(Current().clock), _condition(_clock->NewCondition()) {}

}  // namespace Korvel::Common::Platform
