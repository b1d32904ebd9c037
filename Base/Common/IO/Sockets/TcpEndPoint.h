#pragma once

#include "Base/Common/IO/Sockets/IpProtocol.h"

#include <utility>

#include <boost/asio/ip/tcp.hpp>

#include <string>

namespace Korvel::Common::IO {

/// A host and port as texts, and the address they resolved to.
class TcpEndPoint {
public:
    TcpEndPoint() = default;
    TcpEndPoint(const TcpEndPoint&) = default;
    TcpEndPoint& operator=(const TcpEndPoint&) = default;
    /// From a socket's address: the texts are the address's own; not marked resolved.
    explicit TcpEndPoint(const boost::asio::ip::tcp::endpoint& address);

    /// IPv4 when the address belongs to IPv4, otherwise IPv6.
    IpProtocol GetProtocol() const;
    /// Orders by host text, then port text (bytes); the address takes no part.
    bool operator<(const TcpEndPoint& other) const;

    /// Decimal port, a service name ("http", "https") or empty.
    std::string port;
    /// Host name or textual address.
    std::string host;
    boost::asio::ip::tcp::endpoint address;
    bool resolved = false;
};

}  // namespace Korvel::Common::IO
