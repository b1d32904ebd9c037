#pragma once

#include "Base/Common/Platform/ClockedCondition.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <queue>
#include <utility>

namespace Korvel::Common {

/// Thread-safe first-in-first-out queue without a capacity limit; values are copied in and out.
template <typename T>
class SafeQueue {
public:
    SafeQueue() = default;
    virtual ~SafeQueue() = default;
    SafeQueue(const SafeQueue&) = delete;
    SafeQueue& operator=(const SafeQueue&) = delete;

    /// Waits for a value and removes and returns the front one.
    T pop() {
        std::unique_lock lock(_mutex);
        _available.Wait(lock, [this] { return !_queue.empty(); });
        T value = std::move(_queue.front());  // the stored value leaves the queue anyway
        _queue.pop();
        return value;
    }

    /// Waits for a value and returns a copy of the front one, leaving it queued.
    T front() {
        std::unique_lock lock(_mutex);
        _available.Wait(lock, [this] { return !_queue.empty(); });
        return _queue.front();
    }

    /// Removes the front value into `out` when one is there or arrives within `timeout` (platform clock).
    bool pop(T& out, std::chrono::milliseconds timeout) {
        std::unique_lock lock(_mutex);
        if (!_available.WaitFor(lock, timeout, [this] { return !_queue.empty(); })) return false;
        out = _queue.front();
        _queue.pop();
        return true;
    }

    /// Waits for a value and removes the front one into `out`.
    void pop(T& out) {
        std::unique_lock lock(_mutex);
        _available.Wait(lock, [this] { return !_queue.empty(); });
        out = _queue.front();
        _queue.pop();
    }

    /// Appends a copy and wakes the waiting threads.
    void push(const T& value) {
        std::lock_guard lock(_mutex);
        _queue.push(value);
        _available.NotifyAll();
    }

    /// Number of queued values now.
    std::size_t size() {
        std::lock_guard lock(_mutex);
        return _queue.size();
    }

    /// Removes every queued value; waiting threads go on waiting.
    void clear() {
        std::lock_guard lock(_mutex);
        std::queue<T, std::deque<T>>().swap(_queue);
    }

private:
    std::queue<T, std::deque<T>> _queue;
    std::mutex _mutex;
    /// Its time-outs run on the platform clock.
    Platform::ClockedCondition _available;
};

}  // namespace Korvel::Common
