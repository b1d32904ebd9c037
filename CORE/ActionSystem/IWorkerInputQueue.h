#pragma once

#include "Base/Common/ActionSystem/ModuleAction.h"

namespace Korvel::CORE {

/// The input of the worker pool: actions handed in here run on a pool thread, and their
/// responses arrive later in the pool's response queue.
class IWorkerInputQueue {
public:
    /// Hands a copy of the action to the pool; never blocks on the action itself.
    virtual void push(const Common::ModuleAction& action) = 0;

protected:
    /// Never deleted through this interface.
    ~IWorkerInputQueue() = default;
};

}  // namespace Korvel::CORE
