#pragma once

#include <chrono>
#include <thread>

namespace core_runtime_testing {

/// Polls (real time, bounded, for a broken test only) until `ready` holds.
template <typename Predicate>
bool Eventually(Predicate ready, std::chrono::seconds limit = std::chrono::seconds(60)) {
    using namespace std::chrono_literals;
    for (auto waited = 0ms; waited < limit; waited += 5ms) {
        if (ready()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return ready();
}

}  // namespace core_runtime_testing
