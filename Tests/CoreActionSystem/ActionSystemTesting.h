#pragma once

#include "Base/Common/ActionSystem/Schedule.h"
#include "CORE/ActionSystem/IWorkerInputQueue.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace Korvel::Testing {

using Common::ActionTimePoint;

/// 2026-01-01 at the given UTC time of day.
inline ActionTimePoint At(int hours, int minutes, int seconds, int micros = 0) {
    using namespace std::chrono;
    return ActionTimePoint(std::chrono::seconds(1767225600) + hours * 1h + minutes * 1min +
                           std::chrono::seconds(seconds) + microseconds(micros));
}

/// An action with id and code and, when given, a function.
inline Common::ModuleAction MakeAction(std::uint32_t id, std::uint32_t code = 100,
                                       Common::ModuleAction::Function function = nullptr) {
    Common::ModuleAction action;
    action.SetActionId(id);
    action.SetActionCode(code);
    action.SetFunction(std::move(function));
    return action;
}

/// A schedule of an action with an id, due at `next`.
inline Common::Schedule MakeSchedule(std::uint32_t id, ActionTimePoint next, std::int64_t expiration = 0,
                                     std::int64_t period = 0, std::uint32_t code = 100) {
    return Common::Schedule(MakeAction(id, code), next, expiration, period);
}

/// A worker input that records what it is given; `onPush` runs inside push when set.
class RecordingWorker : public CORE::IWorkerInputQueue {
public:
    void push(const Common::ModuleAction& action) override {
        if (onPush) onPush(action);
        std::lock_guard lock(_mutex);
        _pushed.push_back(action);
        _pushedAt.push_back(std::chrono::steady_clock::now());
        _changed.notify_all();
    }
    std::vector<Common::ModuleAction> Pushed() {
        std::lock_guard lock(_mutex);
        return _pushed;
    }
    std::vector<std::uint32_t> PushedIds() {
        std::lock_guard lock(_mutex);
        std::vector<std::uint32_t> ids;
        for (const auto& action : _pushed) ids.push_back(action.GetActionId());
        return ids;
    }
    /// Waits up to `timeout` until `count` actions were pushed.
    bool WaitForPushes(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, timeout, [&] { return _pushed.size() >= count; });
    }
    std::chrono::steady_clock::time_point PushedAt(std::size_t index) {
        std::lock_guard lock(_mutex);
        return _pushedAt.at(index);
    }

    std::function<void(const Common::ModuleAction&)> onPush;

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<Common::ModuleAction> _pushed;
    std::vector<std::chrono::steady_clock::time_point> _pushedAt;
};

}  // namespace Korvel::Testing
