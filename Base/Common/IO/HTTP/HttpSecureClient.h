#pragma once

#include "Base/Common/IO/HTTP/BaseHttpClient.h"
#include "Base/Common/IO/TlsClient.h"

#include <boost/asio/ssl.hpp>

namespace Korvel::Common::IO::HTTP {

/// Synchronous HTTP/1.1 client over TLS; the server must present a trusted certificate naming the host.
class HttpSecureClient : public BaseHttpClient<HttpSecureClient> {
public:
    HttpSecureClient(std::string host, std::string port, std::chrono::milliseconds phaseLimit = DEFAULT_PHASE_LIMIT)
        : BaseHttpClient(std::move(host), std::move(port), phaseLimit), _tls(MakeContext()), _stream(_context, _tls) {}
    ~HttpSecureClient() { Close(); }

    /// Resolves, connects, handshakes (with SNI and host check) and writes the request.
    void SendRequest(http::verb verb, const std::string& target, const HttpHeaders& headers) {
        PrepareClientTlsSession(_stream.native_handle(), _host);
        const auto endpoints = Resolve();
        Connect(_stream.next_layer(), endpoints);
        beast::error_code error;
        _stream.async_handshake(asio::ssl::stream_base::client, [&error](const beast::error_code& ec) { error = ec; });
        RunWithTimeout(_context, _phaseLimit);
        ValidateErrorCode(error);
        _handshaken = true;
        auto request = BuildRequest(verb, target, headers);
        Write(_stream, request);
    }

    /// TLS shutdown (bounded by the phase limit), TCP shutdown, close; network errors become warnings.
    void Close() {
        auto& socket = _stream.next_layer();
        if (!socket.is_open()) return;
        beast::error_code error;
        if (_handshaken) {
            _handshaken = false;
            bool done = false;
            _stream.async_shutdown([&error, &done](const beast::error_code& ec) {
                error = ec;
                done = true;
            });
            _context.restart();
            _context.run_for(_phaseLimit);
            if (!done) {
                Abandon();
                _context.run();
            }
            if (error && error != asio::error::eof && error != asio::error::operation_aborted &&
                error != asio::error::not_connected && error != asio::error::connection_reset &&
                error != asio::ssl::error::stream_truncated && error != asio::error::bad_descriptor)
                KLOG_WRN(boost::format("SSL shutdown warning: %1%") % error.message());
        }
        if (!socket.is_open()) return;
        error = {};
        socket.shutdown(asio::ip::tcp::socket::shutdown_both, error);
        if (error && error != asio::error::not_connected)
            KLOG_WRN(boost::format("TCP shutdown warning: %1%") % error.message());
        error = {};
        socket.close(error);
        if (error) KLOG_WRN(boost::format("Socket close warning: %1%") % error.message());
    }

    /// The stream the exchange reads from.
    asio::ssl::stream<asio::ip::tcp::socket>& Stream() { return _stream; }
    /// Ends a pending operation after its phase ran out of time.
    void Abandon() {
        beast::error_code ignored;
        _stream.next_layer().close(ignored);
    }

private:
    static asio::ssl::context MakeContext() {
        asio::ssl::context context(asio::ssl::context::tls_client);
        ConfigureClientTls(context);
        return context;
    }

    asio::ssl::context _tls;
    asio::ssl::stream<asio::ip::tcp::socket> _stream;
    bool _handshaken = false;
};

}  // namespace Korvel::Common::IO::HTTP
