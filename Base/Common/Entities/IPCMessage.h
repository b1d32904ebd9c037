#pragma once

#include <cstdint>
#include <string>

namespace Korvel::Common {

/// Name of the action and IPC parameter that carries a message text.
inline constexpr const char* PARAMETER_NAME = "message";

/// One message between the service and a user process; product code 0 addresses the core.
struct IPCMessage {
    IPCMessage() = default;
    /// A message with all four fields.
    IPCMessage(std::int32_t productCode, std::int32_t actionCode, std::string paramName, std::string paramValue)
        : productCode(productCode),
          actionCode(actionCode),
          paramName(std::move(paramName)),
          paramValue(std::move(paramValue)) {}

    bool operator==(const IPCMessage&) const = default;

    std::int32_t productCode = 0;
    std::int32_t actionCode = 0;
    std::string paramName;
    std::string paramValue;
};

}  // namespace Korvel::Common
