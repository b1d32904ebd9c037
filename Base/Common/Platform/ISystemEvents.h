#pragma once

#include <cstdint>

namespace Korvel::Common::Platform {

/// A four-character event id ("rlgo") as its 32-bit number.
constexpr std::uint32_t EventId(const char (&code)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

/// The events the system process takes: log out the console user, restart, shut down.
class ISystemEvents {
public:
    static constexpr std::uint32_t REALLY_LOG_OUT = EventId("rlgo");
    static constexpr std::uint32_t RESTART = EventId("rest");
    static constexpr std::uint32_t SHUT_DOWN = EventId("shut");

    virtual ~ISystemEvents() = default;
    /// Sends the event; 0 when it was sent, otherwise the system's status.
    virtual std::int32_t SendToSystemProcess(std::uint32_t eventId) = 0;
};

}  // namespace Korvel::Common::Platform
