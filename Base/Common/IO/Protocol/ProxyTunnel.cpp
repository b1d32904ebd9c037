#include "Base/Common/IO/Protocol/ProxyTunnel.h"

#include "Base/Common/Security/Base64.h"

#include <stdexcept>

namespace Korvel::Common::IO::Protocol {

namespace {
const std::string HTTP_VERSION_WORD = "HTTP/";
const std::string HTTP_OK_STATUS_CODE = "200";
const std::string HTTP_AUTHENTICATION_STATUS_CODE = "407";
}  // namespace

ProxyTunnel::ProxyTunnel(IStream& stream, ProxyInfo& proxy) : _stream(stream), _proxy(proxy) {}

void ProxyTunnel::CreateTunnel(const TcpEndPoint& target) {
    std::string authority = target.host;
    if (!target.port.empty()) authority += ":" + target.port;
    // The request carries the credentials: it is never logged.
    std::string request = "CONNECT " + authority + " HTTP/1.1\r\n";
    if (!_proxy.user.empty() && !_proxy.password.empty())
        request += "Proxy-Authorization: Basic " + Base64Encode(_proxy.user + ":" + _proxy.password) + "\r\n";
    request += "\r\n";
    _stream.Write(request);

    const std::string answer = _stream.ReadUntil("\r\n\r\n");
    const auto first = answer.find(' ');
    if (first == std::string::npos) throw std::runtime_error("Invalid response");
    if (answer.compare(0, HTTP_VERSION_WORD.size(), HTTP_VERSION_WORD) != 0)
        throw std::runtime_error("Unknown HTTP version");
    const auto second = answer.find(' ', first + 1);
    if (second == std::string::npos) throw std::runtime_error("Invalid status code");
    const std::string status = answer.substr(first + 1, second - first - 1);
    if (status == HTTP_OK_STATUS_CODE) return;
    if (status == HTTP_AUTHENTICATION_STATUS_CODE)
        throw std::runtime_error("Tunnel could not be created. Authentication needed");
    throw std::runtime_error("Tunnel could not be created");
}

}  // namespace Korvel::Common::IO::Protocol
