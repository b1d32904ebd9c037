#pragma once

#include <algorithm>
#include <deque>
#include <queue>

namespace Korvel::Common {

/// A first-in first-out queue that holds each value at most once.
template <typename T, typename Container = std::deque<T>>
class UniqueQueue : public std::queue<T, Container> {
public:
    /// Appends the value unless an equal one is already queued.
    void push(const T& value) {
        if (!Contains(value)) std::queue<T, Container>::push(value);
    }
    /// Not offered: it would bypass the uniqueness check.
    template <typename... Arguments>
    void emplace(Arguments&&...) = delete;
    /// Whether an equal value is queued (searched front to back).
    bool Contains(const T& value) const { return std::find(this->c.begin(), this->c.end(), value) != this->c.end(); }
    /// The queued values, front first.
    const Container& Values() const { return this->c; }

    friend bool operator==(const UniqueQueue& left, const UniqueQueue& right) { return left.c == right.c; }
};

}  // namespace Korvel::Common
