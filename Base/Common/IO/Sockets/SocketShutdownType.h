#pragma once

namespace Korvel::Common {

/// Which side of a connection ShutDown closes.
enum class SocketShutdownType { Receive = 0, Send = 1, Both = 2 };

}  // namespace Korvel::Common
