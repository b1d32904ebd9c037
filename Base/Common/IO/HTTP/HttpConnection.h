#pragma once

#include "Base/Common/IO/HTTP/HttpServerTypes.h"

#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <chrono>
#include <memory>
#include <optional>

namespace Korvel::Common::IO::HTTP {

/// Serves one accepted connection: (handshake,) one request, one response, close.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(boost::asio::ip::tcp::socket socket, const RouteTable& routes, std::chrono::milliseconds deadline);
    HttpConnection(boost::asio::ip::tcp::socket socket, const RouteTable& routes, boost::asio::ssl::context& tls,
                   std::chrono::milliseconds deadline);
    /// Reads the request and arms the deadline.
    void Start();

private:
    void ReadRequest();
    void CheckDeadline();
    void ProcessRequest();
    void WriteResponse();
    boost::asio::ip::tcp::socket& Transport();

    std::optional<boost::asio::ip::tcp::socket> _plain;
    std::optional<boost::asio::ssl::stream<boost::asio::ip::tcp::socket>> _tls;
    bool _secure;
    boost::beast::flat_buffer _buffer{8192};
    HttpRequest _request;
    HttpResponse _response;
    boost::asio::steady_timer _deadline;
    const RouteTable& _routes;
};

}  // namespace Korvel::Common::IO::HTTP
