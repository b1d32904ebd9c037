#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace Korvel::Delvar {

/// An execution folder waiting for its deletion.
struct CleanupInfo {
    std::uint64_t executionId = 0;
    std::chrono::system_clock::time_point executionTime{};
    std::filesystem::path executionFolder;
    /// Days after the execution time when the folder is due.
    std::uint8_t daysToKeep = 15;
};

}  // namespace Korvel::Delvar
