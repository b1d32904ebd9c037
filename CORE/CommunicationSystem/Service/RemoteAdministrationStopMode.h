#pragma once

#include <cstdint>

namespace Korvel::CORE {

/// Which remote-administration channel a stop ends: the local REST endpoint, the hub WebSocket, or both.
enum RemoteAdministrationStopMode : std::int32_t { REST_ONLY = 0, WEBSOCKET_ONLY = 1, REST_AND_WEBSOCKET = 2 };

}  // namespace Korvel::CORE
