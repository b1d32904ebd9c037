#pragma once

#include "Base/Common/DataAccess/JSON.h"

#include <cstdint>
#include <string>

namespace Korvel::Voltaro {

/// How often a forbidden program was met during the inventory period.
class ForbiddenProgramsTrackInfo {
public:
    std::string name;
    std::int32_t times = 0;

    /// {"name", "times"}.
    operator json::JSON() const;
    bool operator==(const ForbiddenProgramsTrackInfo& other) const = default;
};

}  // namespace Korvel::Voltaro
