#include "Base/Common/IO/Sockets/TcpResolver.h"

namespace Korvel::Common::IO {

namespace {
const std::string HTTP_STR = "http://";
const std::string HTTPS_STR = "https://";
const std::string PORT_SEPARATOR = ":";
}  // namespace

Korvel::Common::CacheSystem<TcpEndPoint, TcpResolver::EndPointList> TcpResolver::ResolvedURLsCache{
    std::chrono::hours(24)};

TcpResolver::TcpResolver(IpProtocol protocol) { SetPreferredProtocol(protocol); }

void TcpResolver::SetPreferredProtocol(IpProtocol protocol) {
    _protocol = protocol == IpProtocol::IPv4 ? boost::asio::ip::tcp::v4() : boost::asio::ip::tcp::v6();
}

TcpResolver::EndPointList TcpResolver::GetEndPoints(TcpEndPoint& endpoint) {
    try {
        return ResolvedURLsCache.GetValue(endpoint);
    } catch (const std::exception&) {
        // Missing or expired: resolve again.
    }
    auto list = std::make_shared<std::vector<boost::asio::ip::tcp::endpoint>>();
    const auto results =
        _resolver.resolve(endpoint.host, endpoint.port, boost::asio::ip::resolver_base::address_configured);
    list->reserve(results.size());
    for (const auto& entry : results) list->push_back(entry.endpoint());
    if (!list->empty()) ResolvedURLsCache.InsertValue(endpoint, list);
    return list;
}

void TcpResolver::Resolve(TcpEndPoint& endpoint) {
    if (endpoint.resolved) return;
    const EndPointList list = GetEndPoints(endpoint);
    if (list->empty()) return;
    auto chosen = list->front();
    for (const auto& candidate : *list) {
        if (candidate.protocol() == _protocol) {
            chosen = candidate;
            break;
        }
    }
    endpoint.address = chosen;
    endpoint.resolved = true;
}

TcpEndPoint TcpResolver::Resolve(const std::string& text) {
    TcpEndPoint endpoint = Parse(text);
    Resolve(endpoint);
    return endpoint;
}

TcpEndPoint TcpResolver::Parse(const std::string& text) {
    TcpEndPoint endpoint;
    std::string rest = text;
    if (rest.rfind(HTTP_STR, 0) == 0) {
        endpoint.port = "http";
        rest.erase(0, HTTP_STR.size());
    } else if (rest.rfind(HTTPS_STR, 0) == 0) {
        endpoint.port = "https";
        rest.erase(0, HTTPS_STR.size());
    }
    const auto separator = rest.find(PORT_SEPARATOR);
    if (separator == std::string::npos) {
        endpoint.host = rest;
    } else {
        endpoint.host = rest.substr(0, separator);
        endpoint.port = rest.substr(separator + PORT_SEPARATOR.size());
    }
    return endpoint;
}

}  // namespace Korvel::Common::IO
