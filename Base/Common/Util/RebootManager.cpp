#include "Base/Common/Util/RebootManager.h"

namespace Korvel::Common {

bool RebootManager::ApplyGeneralFunction(SystemActionType) { return false; }

}  // namespace Korvel::Common
