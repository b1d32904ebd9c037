#pragma once

#include <chrono>
#include <cstddef>

namespace Korvel::Common {

/// A first-in-first-out queue that any number of threads may share.
template <typename T>
class ISafeQueue {
public:
    virtual ~ISafeQueue() = default;
    /// Waits for a value and removes and returns the front one.
    virtual T pop() = 0;
    /// Waits for a value and returns a copy of the front one, leaving it queued.
    virtual T front() = 0;
    /// Removes the front value into `out` when one is there or arrives within `timeout`.
    virtual bool pop(T& out, std::chrono::milliseconds timeout) = 0;
    /// Waits for a value and removes the front one into `out`.
    virtual void pop(T& out) = 0;
    /// Appends a copy and wakes the waiting threads.
    virtual void push(const T& value) = 0;
    /// Number of queued values now.
    virtual std::size_t size() = 0;
    /// Removes every queued value.
    virtual void clear() = 0;
};

}  // namespace Korvel::Common
