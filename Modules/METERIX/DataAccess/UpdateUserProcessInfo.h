#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace Korvel::Meterix {

/// What the metering logic reports for one interval of a program's use.
struct UpdateUserProcessInfo {
    std::string userName;
    /// Unix seconds.
    std::int64_t start = 0;
    /// Unix seconds.
    std::int64_t end = 0;
    std::string title;
    std::chrono::seconds idleTime{0};
};

}  // namespace Korvel::Meterix
