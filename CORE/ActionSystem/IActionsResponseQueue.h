#pragma once

#include "Base/Common/ActionSystem/ActionResponse.h"
#include "Base/Common/Util/ISafeQueue.h"

namespace Korvel::CORE {

/// Responses produced by the worker pool, waiting for the response reader.
class IActionsResponseQueue : public Common::ISafeQueue<Common::ActionResponse> {};

}  // namespace Korvel::CORE
