#include "Base/Common/IO/Sockets/TcpEndPoint.h"

#include <tuple>

namespace Korvel::Common::IO {

TcpEndPoint::TcpEndPoint(const boost::asio::ip::tcp::endpoint& endpoint)
    : port(std::to_string(endpoint.port())), host(endpoint.address().to_string()), address(endpoint) {}

IpProtocol TcpEndPoint::GetProtocol() const { return address.address().is_v4() ? IpProtocol::IPv4 : IpProtocol::IPv6; }

bool TcpEndPoint::operator<(const TcpEndPoint& other) const {
    return std::tie(host, port) < std::tie(other.host, other.port);
}

}  // namespace Korvel::Common::IO
