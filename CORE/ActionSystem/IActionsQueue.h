#pragma once

#include "Base/Common/ActionSystem/ModuleAction.h"
#include "Base/Common/Util/ISafeQueue.h"

namespace Korvel::CORE {

/// Actions waiting for a thread of the worker pool.
class IActionsQueue : public Common::ISafeQueue<Common::ModuleAction> {};

}  // namespace Korvel::CORE
