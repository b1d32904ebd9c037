#pragma once

#include <cstdint>

namespace Korvel::Tabulo {

/// Where a file harvest stands: the ids of the fixed rows of FILREX2_STATES_HARVERSTING.
enum class FilrexStatus : std::int32_t {
    NONE = 1,
    DONE = 2,
    HARVERSTING = 3,
    SAVE_BUFFER = 4,
    GENERATING_JSON = 5,
};

/// The date column a change of the run state writes.
enum class TimePointStatus : std::int32_t {
    BEGIN = 0,
    MODIFIED = 1,
    END = 2,
};

}  // namespace Korvel::Tabulo
