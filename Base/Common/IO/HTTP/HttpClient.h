#pragma once

#include "Base/Common/IO/HTTP/BodyContentType.h"
#include "Base/Common/IO/HTTP/HttpUserAgent.h"
#include "Base/Common/IO/OperationTimeOut.h"
#include "Base/Common/Util/Logger.h"

#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/format.hpp>

#include <openssl/ssl.h>

#include <chrono>
#include <string>
#include <type_traits>

namespace Korvel::Common::IO::HTTP {

/// Per-call HTTP/1.1 client bound to one host and port: every SendRequest opens its own connection
/// on its own context, sends one request, reads one response and closes; a watchdog bounds the call.
template <bool Secure>
class HttpClient {
public:
    using Request = boost::beast::http::request<boost::beast::http::string_body>;
    using Response = boost::beast::http::response<boost::beast::http::string_body>;
    /// Longest exchange.
    static constexpr std::chrono::milliseconds DEFAULT_CALL_LIMIT{300000};

    /// Resolves host and port now; throws boost::system::system_error when that fails. A loopback
    /// caller names the certificate file its server wrote in `trustedCertificate` to pin it (then
    /// that certificate is the only trust anchor).
    HttpClient(const std::string& host, unsigned short port, std::chrono::milliseconds callLimit = DEFAULT_CALL_LIMIT,
               std::string trustedCertificate = {})
        : _host(host), _callLimit(callLimit), _trustedCertificate(std::move(trustedCertificate)) {
        boost::asio::io_context context;
        boost::asio::ip::tcp::resolver resolver(context);
        _addresses = resolver.resolve(host, std::to_string(port));
    }

    /// One exchange; Host and User-Agent are set on `request`. Failures throw boost::system::system_error.
    Response SendRequest(Request& request) {
        namespace asio = boost::asio;
        namespace beast = boost::beast;
        namespace http = boost::beast::http;
        asio::io_context context;
        if constexpr (Secure) {
            asio::ssl::context tls(asio::ssl::context::tls_client);
            // A pinned certificate is the only anchor; otherwise the default trust store.
            if (_trustedCertificate.empty()) tls.set_default_verify_paths();
            else tls.load_verify_file(_trustedCertificate);
            tls.set_options(asio::ssl::context::default_workarounds);
            SSL_CTX_set_cipher_list(tls.native_handle(), TLS_CIPHER_LIST);
            asio::ssl::stream<asio::ip::tcp::socket> stream(context, tls);
            stream.set_verify_mode(asio::ssl::verify_peer);
            stream.set_verify_callback(asio::ssl::host_name_verification(_host));
            SSL_set_tlsext_host_name(stream.native_handle(), _host.c_str());
            OperationTimeOut watchdog(context, _callLimit, [&stream] {
                KLOG_ERR("Connection closed by OperationTimeOut ");
                // A blocked read on Linux returns on shutdown, not on close from another thread;
                // the socket itself is closed when the call unwinds.
                beast::error_code ignored;
                stream.next_layer().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            });
            asio::connect(stream.next_layer(), _addresses);
            stream.handshake(asio::ssl::stream_base::client);
            Response response = Exchange(stream, request);
            beast::error_code error;
            stream.shutdown(error);
            if (error && error != asio::error::eof && error != asio::ssl::error::stream_truncated)
                KLOG_WRN(boost::format("SSL shutdown warning: %1%") % error.message());
            CloseSocket(stream.next_layer());
            return response;
        } else {
            asio::ip::tcp::socket socket(context);
            OperationTimeOut watchdog(context, _callLimit, [&socket] {
                KLOG_ERR("Connection closed by OperationTimeOut ");
                beast::error_code ignored;
                // Cancelling alone leaves a blocking call waiting; shutting down ends it.
                socket.cancel(ignored);
                socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            });
            asio::connect(socket, _addresses);
            Response response = Exchange(socket, request);
            CloseSocket(socket);
            return response;
        }
    }

    /// Builds an HTTP/1.1 request with a JSON content type and the body, and sends it.
    Response SendRequest(const std::string& target, boost::beast::http::verb verb, std::string body,
                         BodyContentType /*type*/) {
        Request request{verb, target, 11};
        request.body() = std::move(body);
        request.prepare_payload();
        request.set(boost::beast::http::field::content_type, "application/json");
        return SendRequest(request);
    }

private:
    template <typename Stream>
    Response Exchange(Stream& stream, Request& request) {
        namespace http = boost::beast::http;
        request.set(http::field::host, _host);
        request.set(http::field::user_agent, HTTP_USER_AGENT);
        request.prepare_payload();
        // An empty POST still announces its length.
        if (request.body().empty() && request.method() != http::verb::get && request.method() != http::verb::head &&
            request.find(http::field::content_length) == request.end())
            request.content_length(0);
        http::write(stream, request);
        boost::beast::flat_buffer buffer;
        Response response;
        http::read(stream, buffer, response);
        return response;
    }

    static void CloseSocket(boost::asio::ip::tcp::socket& socket) {
        boost::beast::error_code error;
        socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, error);
        if (error && error != boost::asio::error::not_connected)
            KLOG_WRN(boost::format("TCP shutdown warning: %1%") % error.message());
        boost::beast::error_code ignored;
        socket.close(ignored);
    }

    boost::asio::ip::tcp::resolver::results_type _addresses;
    std::string _host;
    std::chrono::milliseconds _callLimit;
    std::string _trustedCertificate;
};

}  // namespace Korvel::Common::IO::HTTP
