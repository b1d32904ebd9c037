#include "Base/Common/Platform/Host/HostClockSetter.h"

#include "Base/Common/Platform/Platform.h"

namespace Korvel::Common::Platform::Host {

ClockSetResult HostClockSetter::SetWallClock(std::int64_t seconds, std::int64_t) {
    const auto result =
        CommandRunner().Run({SystemPath("/bin/date").string(), {"-u", "-s", "@" + std::to_string(seconds)}});
    if (!result.timedOut && result.status == 0) return {0, ""};
    return {-1, "date exited with status " + std::to_string(result.status)};
}

}  // namespace Korvel::Common::Platform::Host
