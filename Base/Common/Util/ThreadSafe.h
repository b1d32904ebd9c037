#pragma once

#include <mutex>
#include <shared_mutex>
#include <utility>

namespace Korvel::Common::Threads {

/// One value behind a reader-writer lock: readers run under the shared lock, writers under the
/// exclusive one. Keep the functions short; they copy out or change the fields they need.
template <typename T>
class ThreadSafe {
public:
    ThreadSafe() = default;
    explicit ThreadSafe(T value) : _value(std::move(value)) {}

    /// Runs `function(const T&)` under the shared lock and returns its result.
    template <typename Function>
    auto Read(Function&& function) const {
        std::shared_lock lock(_mutex);
        return std::forward<Function>(function)(static_cast<const T&>(_value));
    }
    /// Runs `function(T&)` under the exclusive lock and returns its result.
    template <typename Function>
    auto Write(Function&& function) {
        std::unique_lock lock(_mutex);
        return std::forward<Function>(function)(_value);
    }

private:
    mutable std::shared_mutex _mutex;
    T _value;
};

}  // namespace Korvel::Common::Threads
