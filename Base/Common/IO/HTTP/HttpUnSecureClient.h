#pragma once

#include "Base/Common/IO/HTTP/BaseHttpClient.h"

namespace Korvel::Common::IO::HTTP {

/// Synchronous HTTP/1.1 client over plain TCP.
class HttpUnSecureClient : public BaseHttpClient<HttpUnSecureClient> {
public:
    HttpUnSecureClient(std::string host, std::string port, std::chrono::milliseconds phaseLimit = DEFAULT_PHASE_LIMIT)
        : BaseHttpClient(std::move(host), std::move(port), phaseLimit), _socket(_context) {}
    ~HttpUnSecureClient() { Close(); }

    /// Resolves, connects and writes the request; reads nothing.
    void SendRequest(http::verb verb, const std::string& target, const HttpHeaders& headers) {
        const auto endpoints = Resolve();
        Connect(_socket, endpoints);
        auto request = BuildRequest(verb, target, headers);
        Write(_socket, request);
    }

    /// Shuts the connection down and closes the socket; network errors become warnings.
    void Close() {
        if (!_socket.is_open()) return;
        beast::error_code error;
        _socket.shutdown(asio::ip::tcp::socket::shutdown_both, error);
        if (error && error != asio::error::not_connected)
            KLOG_WRN(boost::format("TCP shutdown warning: %1%") % error.message());
        error = {};
        _socket.close(error);
        if (error) KLOG_WRN(boost::format("Socket close warning: %1%") % error.message());
    }

    /// The stream the exchange reads from.
    asio::ip::tcp::socket& Stream() { return _socket; }
    /// Ends a pending operation after its phase ran out of time.
    void Abandon() {
        beast::error_code ignored;
        _socket.close(ignored);
    }

private:
    asio::ip::tcp::socket _socket;
};

}  // namespace Korvel::Common::IO::HTTP
