#pragma once

#include <cstdint>

namespace Korvel::Delvar {

/// What the patch engine reports about a patch run.
struct PatchStatus {
    /// The engine's state of the run (0 to 11).
    using Status = std::int32_t;
    /// The engine's error (0 none, 1 to 7).
    using ErrorStatus = std::int32_t;

    /// Seconds since 1970.
    std::int64_t time = 0;
    Status status = 10;
    ErrorStatus error = 0;
};

}  // namespace Korvel::Delvar
