#pragma once

#include <string>

namespace Korvel::CORE {

/// The registry service that describes the machine.
inline constexpr const char* PLATFORM_EXPERT_SERVICE = "IOPlatformExpertDevice";

/// A data property of the platform-expert service, its bytes up to the first zero byte; "" when the
/// property is absent. Without the service, writes `No "IOPlatformExpertDevice" IOService in
/// IORegistry` to standard output and gives "".
std::string PlatformExpertProperty(const char* key);

}  // namespace Korvel::CORE
