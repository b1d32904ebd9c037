#pragma once

#include "Base/Common/Util/SafeQueue.h"
#include "CORE/ActionSystem/IActionsResponseQueue.h"

namespace Korvel::CORE {

/// The response queue of the worker pool.
class ActionsResponseQueue : public IActionsResponseQueue {
public:
    Common::ActionResponse pop() override { return _queue.pop(); }
    Common::ActionResponse front() override { return _queue.front(); }
    bool pop(Common::ActionResponse& out, std::chrono::milliseconds timeout) override {
        return _queue.pop(out, timeout);
    }
    void pop(Common::ActionResponse& out) override { _queue.pop(out); }
    void push(const Common::ActionResponse& value) override { _queue.push(value); }
    /// Same as the copying push.
    void push(Common::ActionResponse&& value) { _queue.push(value); }
    std::size_t size() override { return _queue.size(); }
    void clear() override { _queue.clear(); }

private:
    Common::SafeQueue<Common::ActionResponse> _queue;
};

}  // namespace Korvel::CORE
