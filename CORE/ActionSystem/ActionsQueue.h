#pragma once

#include "Base/Common/Util/SafeQueue.h"
#include "CORE/ActionSystem/IActionsQueue.h"

namespace Korvel::CORE {

/// The action queue of the worker pool.
class ActionsQueue : public IActionsQueue {
public:
    Common::ModuleAction pop() override { return _queue.pop(); }
    Common::ModuleAction front() override { return _queue.front(); }
    bool pop(Common::ModuleAction& out, std::chrono::milliseconds timeout) override { return _queue.pop(out, timeout); }
    void pop(Common::ModuleAction& out) override { _queue.pop(out); }
    void push(const Common::ModuleAction& value) override { _queue.push(value); }
    /// Same as the copying push.
    void push(Common::ModuleAction&& value) { _queue.push(value); }
    std::size_t size() override { return _queue.size(); }
    void clear() override { _queue.clear(); }

private:
    Common::SafeQueue<Common::ModuleAction> _queue;
};

}  // namespace Korvel::CORE
