#include "Base/Common/Platform/Host/HostSystemEvents.h"

#include "Base/Common/Platform/Platform.h"

namespace Korvel::Common::Platform::Host {

std::int32_t HostSystemEvents::SendToSystemProcess(std::uint32_t eventId) {
    CommandLine command;
    switch (eventId) {
        case REALLY_LOG_OUT:
            command = {SystemPath("/bin/loginctl").string(), {"terminate-seat", "seat0"}};
            break;
        case RESTART:
            command = {SystemPath("/sbin/shutdown").string(), {"-r", "now"}};
            break;
        case SHUT_DOWN:
            command = {SystemPath("/sbin/shutdown").string(), {"-P", "now"}};
            break;
        default:
            return -1;
    }
    const auto result = CommandRunner().Run(command);
    if (result.timedOut || result.status < 0) return -1;
    return result.status;
}

}  // namespace Korvel::Common::Platform::Host
