#pragma once

#include "Base/Common/ModuleSystem/ActionPerformerBase.h"

namespace Korvel::Voltaro {

/// Runs the mapped action of the code on the calling thread and drops its answer. A pool worker
/// that waited for another worker instead could stall a two-worker pool; an error of the action
/// is logged and goes no further.
void RunMappedActionHere(const Korvel::Common::ActionPerformerBase::ActionMapper& mapper, unsigned int actionCode,
                         const Korvel::Common::ActionParameters& parameters);

}  // namespace Korvel::Voltaro
