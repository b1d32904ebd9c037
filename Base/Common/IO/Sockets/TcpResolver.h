#pragma once

#include "Base/Common/IO/Sockets/CacheSystem.h"
#include "Base/Common/IO/Sockets/IpProtocol.h"
#include "Base/Common/IO/Sockets/TcpEndPoint.h"

#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Korvel::Common::IO {

/// Turns host and port texts into a TCP address. Results are shared by the whole process for 24
/// hours through ResolvedURLsCache. One resolver belongs to one socket.
class TcpResolver {
public:
    using EndPointList = std::shared_ptr<std::vector<boost::asio::ip::tcp::endpoint>>;

    /// The process-wide cache of resolutions (24 h), the same in every module.
    static Korvel::Common::CacheSystem<TcpEndPoint, EndPointList> ResolvedURLsCache;

    explicit TcpResolver(IpProtocol protocol = IpProtocol::IPv4);

    /// IPv4 selects IPv4; any other value IPv6.
    void SetPreferredProtocol(IpProtocol protocol);
    /// Fills the address of an endpoint not yet resolved: the first address of the preferred
    /// family, else the first address. Throws boost::system::system_error when resolution fails.
    void Resolve(TcpEndPoint& endpoint);
    /// Parses "[http://|https://]host[:port]" (split at the first colon) and resolves it.
    TcpEndPoint Resolve(const std::string& text);
    /// The texts of Resolve(text), not resolved.
    static TcpEndPoint Parse(const std::string& text);
    /// The cached address list of the endpoint's texts, or a fresh one that then is cached.
    EndPointList GetEndPoints(TcpEndPoint& endpoint);

private:
    boost::asio::ip::tcp _protocol = boost::asio::ip::tcp::v4();
    boost::asio::io_context _context;
    boost::asio::ip::tcp::resolver _resolver{_context};
};

}  // namespace Korvel::Common::IO
