#pragma once

#include "Base/Common/Platform/ISystemEvents.h"

namespace Korvel::Common::Platform::Host {

/// The events as Linux tools, run with argv through the command runner: log-out ends the sessions
/// of seat0 (loginctl terminate-seat seat0), restart and shut-down run shutdown -r / -P now. The
/// status is the tool's exit status; -1 when it could not start or ran out of time, or for an
/// unknown event (nothing runs).
class HostSystemEvents : public ISystemEvents {
public:
    std::int32_t SendToSystemProcess(std::uint32_t eventId) override;
};

}  // namespace Korvel::Common::Platform::Host
