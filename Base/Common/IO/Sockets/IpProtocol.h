#pragma once

namespace Korvel::Common::IO {

/// The address family a resolver prefers.
enum class IpProtocol { IPv4 = 0, IPv6 = 1 };

}  // namespace Korvel::Common::IO
