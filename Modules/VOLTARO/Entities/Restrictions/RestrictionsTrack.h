#pragma once

#include "Base/Common/DataAccess/JSON.h"

#include <cstdint>

namespace Korvel::Voltaro {

/// How often USB storage was blocked during the inventory period; -1 when USB is not tracked.
class RestrictionsTrack {
public:
    std::int32_t times = 0;

    /// {"times"}.
    operator json::JSON() const;
};

}  // namespace Korvel::Voltaro
