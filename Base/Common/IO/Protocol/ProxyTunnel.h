#pragma once

#include "Base/Common/IO/Protocol/ProxyInfo.h"
#include "Base/Common/IO/Sockets/TcpEndPoint.h"
#include "Base/Common/IO/Stream/IStream.h"

namespace Korvel::Common::IO::Protocol {

/// Opens an HTTP CONNECT tunnel through a proxy over a stream already connected to it, with Basic
/// proxy authorization when both user name and password are given.
class ProxyTunnel {
public:
    ProxyTunnel(Korvel::Common::IStream& stream, Korvel::Common::ProxyInfo& proxy);

    /// Returns when the proxy answered 200; afterwards the stream carries the tunnelled connection.
    /// Throws std::runtime_error for any other answer (never retries); stream errors pass through.
    void CreateTunnel(const TcpEndPoint& target);

private:
    Korvel::Common::IStream& _stream;
    Korvel::Common::ProxyInfo& _proxy;
};

}  // namespace Korvel::Common::IO::Protocol
