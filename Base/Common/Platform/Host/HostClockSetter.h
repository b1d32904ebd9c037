#pragma once

#include "Base/Common/Platform/IClockSetter.h"

namespace Korvel::Common::Platform::Host {

/// Sets the clock with "date -u -s @<seconds>" (argv, through the command runner; whole seconds).
class HostClockSetter : public IClockSetter {
public:
    ClockSetResult SetWallClock(std::int64_t seconds, std::int64_t microseconds) override;
};

}  // namespace Korvel::Common::Platform::Host
