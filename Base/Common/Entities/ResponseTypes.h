#pragma once

#include <cstdint>

namespace Korvel::Common {

/// The console user's answer to a consent question.
enum ResponseTypes : std::int32_t {
    RESPONSE_DENIED = 0,
    RESPONSE_ACCEPTED = 1,
    RESPONSE_TIMED_OUT = 2,
};

}  // namespace Korvel::Common
