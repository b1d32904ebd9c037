#pragma once

#include "Base/Common/Util/Logger.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace Korvel::Testing {

/// Logs of the test root's service log at the given level.
inline void LogAtLevel(const std::string& level) {
    auto* logger = Korvel::Common::Logger::GetInstance();
    logger->SetLogFileName();
    logger->SetLogLevel(level);
}

/// Number of lines of the test root's log whose message contains `needle`.
inline std::size_t CountLog(const TestRoot& root, const std::string& needle) {
    return FindLogLines(root.LogFile(), needle).size();
}

/// Polls `condition` every `period` (a millisecond unless told) until it holds or `limit` passes.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(5000),
                    std::chrono::milliseconds period = std::chrono::milliseconds(1)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(period);
    }
    return condition();
}

}  // namespace Korvel::Testing
