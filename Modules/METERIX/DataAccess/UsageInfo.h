#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace Korvel::Meterix {

/// One usage interval of a program by a user, as stored in "METERIX_USAGE".
struct UsageInfo {
    std::int64_t usageId = 0;
    std::int64_t processId = 0;
    std::int64_t userId = 0;
    std::string title;
    std::chrono::system_clock::time_point start{};
    std::chrono::system_clock::time_point end{};
    /// A whole day until a real idle time is known.
    std::chrono::seconds idleTime{86400};

    bool operator==(const UsageInfo&) const = default;
};

}  // namespace Korvel::Meterix
