#pragma once

#include "Base/Common/IO/HTTP/BodyContentType.h"
#include "Base/Common/IO/HTTP/HttpUserAgent.h"
#include "Base/Common/IO/LoopbackGuard.h"
#include "Base/Common/IO/OperationTimeOut.h"
#include "Base/Common/IO/TlsClient.h"
#include "Base/Common/Util/Logger.h"

#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/format.hpp>
#include <boost/system/system_error.hpp>

#include <openssl/ssl.h>

#include <chrono>
#include <future>
#include <string>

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

    /// Resolves host and port now; throws boost::system::system_error when that fails or the
    /// destination is refused. A loopback caller names the certificate file its server wrote in
    /// `trustedCertificate` to pin it (then that certificate is the only trust anchor).
    HttpClient(const std::string& host, unsigned short port, std::chrono::milliseconds callLimit = DEFAULT_CALL_LIMIT,
               std::string trustedCertificate = {})
        : _host(host), _callLimit(callLimit), _trustedCertificate(std::move(trustedCertificate)) {
        GuardDestination(host);
        KLOG_DET(boost::format("Resolving %1%:%2%") % host % port);
        boost::asio::io_context context;
        boost::asio::ip::tcp::resolver resolver(context);
        _addresses = resolver.resolve(host, std::to_string(port));
    }

    /// One exchange; Host and User-Agent are set on `request`. Failures throw boost::system::system_error.
    Response SendRequest(Request& request) {
        namespace asio = boost::asio;
        request.set(boost::beast::http::field::host, _host);
        request.set(boost::beast::http::field::user_agent, HTTP_USER_AGENT);
        request.prepare_payload();
        asio::io_context context;
        if constexpr (Secure) {
            asio::ssl::context tls(asio::ssl::context::tls_client);
            ConfigureClientTls(tls, _trustedCertificate);
            asio::ssl::stream<asio::ip::tcp::socket> stream(context, tls);
            PrepareClientTlsSession(stream.native_handle(), _host);
            return Run(context, stream, stream.next_layer(), request);
        } else {
            asio::ip::tcp::socket socket(context);
            return Run(context, socket, socket, request);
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
    /// One exchange as a chain of asynchronous steps. Every step and the time-out run on the
    /// watchdog's thread, the only one running the call's context, so nothing touches the socket
    /// from two threads; the caller only waits for the end.
    template <typename Stream>
    struct Exchange {
        Exchange(Stream& stream, boost::asio::ip::tcp::socket& socket, Request& request,
                 const boost::asio::ip::tcp::resolver::results_type& addresses)
            : stream(stream), socket(socket), request(request), addresses(addresses) {}

        Stream& stream;
        boost::asio::ip::tcp::socket& socket;
        Request& request;
        const boost::asio::ip::tcp::resolver::results_type& addresses;
        boost::beast::flat_buffer buffer;
        Response response;
        boost::system::error_code error;
        bool finished = false;
        bool timedOut = false;
        std::promise<void> done;

        void Start() {
            boost::asio::async_connect(socket, addresses, [this](const boost::system::error_code& ec, const auto&) {
                if (ec) return Finish(ec);
                if constexpr (Secure) {
                    stream.async_handshake(boost::asio::ssl::stream_base::client,
                                           [this](const boost::system::error_code& shaken) {
                                               if (shaken) return Finish(shaken);
                                               Write();
                                           });
                } else {
                    Write();
                }
            });
        }

        void Write() {
            boost::beast::http::async_write(stream, request, [this](const boost::system::error_code& ec, std::size_t) {
                if (ec) return Finish(ec);
                boost::beast::http::async_read(stream, buffer, response,
                                               [this](const boost::system::error_code& read, std::size_t) {
                                                   if (read) return Finish(read);
                                                   CloseDown();
                                               });
            });
        }

        // After a complete response: shutdown problems are warnings, never failures.
        void CloseDown() {
            if constexpr (Secure) {
                stream.async_shutdown([this](const boost::system::error_code& ec) {
                    if (ec && ec != boost::asio::error::eof && ec != boost::asio::ssl::error::stream_truncated &&
                        !timedOut)
                        KLOG_WRN(boost::format("SSL shutdown warning: %1%") % ec.message());
                    CloseSocket();
                });
            } else {
                CloseSocket();
            }
        }

        void CloseSocket() {
            if (socket.is_open()) {
                boost::system::error_code ec;
                socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
                if (ec && ec != boost::asio::error::not_connected)
                    KLOG_WRN(boost::format("TCP shutdown warning: %1%") % ec.message());
                socket.close(ec);
            }
            Finish({});
        }

        void Finish(const boost::system::error_code& ec) {
            error = ec;
            finished = true;
            done.set_value();
        }

        // Closing (not only cancelling) also keeps a connect from going on to the next address.
        void TimeOut() {
            if (finished) return;
            timedOut = true;
            KLOG_ERR("Connection closed by OperationTimeOut ");
            boost::system::error_code ignored;
            socket.close(ignored);
        }
    };

    template <typename Stream>
    Response Run(boost::asio::io_context& context, Stream& stream, boost::asio::ip::tcp::socket& socket,
                 Request& request) {
        Exchange<Stream> exchange(stream, socket, request, _addresses);
        auto end = exchange.done.get_future();
        {
            OperationTimeOut watchdog(context, _callLimit, [&exchange] { exchange.TimeOut(); });
            boost::asio::post(context, [&exchange] { exchange.Start(); });
            end.wait();
        }
        if (exchange.error) throw boost::system::system_error(exchange.error);
        return std::move(exchange.response);
    }

    boost::asio::ip::tcp::resolver::results_type _addresses;
    std::string _host;
    std::chrono::milliseconds _callLimit;
    std::string _trustedCertificate;
};

}  // namespace Korvel::Common::IO::HTTP
