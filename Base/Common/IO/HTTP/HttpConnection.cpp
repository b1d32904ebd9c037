#include "Base/Common/IO/HTTP/HttpConnection.h"

#include "Base/Common/IO/HTTP/HttpRouter.h"

#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace Korvel::Common::IO::HTTP {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;

HttpConnection::HttpConnection(asio::ip::tcp::socket socket, const RouteTable& routes,
                               std::chrono::milliseconds deadline)
    : _secure(false), _deadline(socket.get_executor(), deadline), _routes(routes) {
    _plain.emplace(std::move(socket));
}

HttpConnection::HttpConnection(asio::ip::tcp::socket socket, const RouteTable& routes, asio::ssl::context& tls,
                               std::chrono::milliseconds deadline)
    : _secure(true), _deadline(socket.get_executor(), deadline), _routes(routes) {
    _tls.emplace(std::move(socket), tls);
}

asio::ip::tcp::socket& HttpConnection::Transport() { return _secure ? _tls->next_layer() : *_plain; }

void HttpConnection::Start() {
    ReadRequest();
    CheckDeadline();
}

void HttpConnection::ReadRequest() {
    auto self = shared_from_this();
    // A failed step ends the connection now rather than at its deadline.
    auto onRead = [self](beast::error_code error, std::size_t) {
        if (!error)
            self->ProcessRequest();
        else
            self->_deadline.cancel();
    };
    if (!_secure) {
        http::async_read(*_plain, _buffer, _request, onRead);
        return;
    }
    _tls->async_handshake(asio::ssl::stream_base::server, [self, onRead](beast::error_code error) {
        if (error) {
            self->_deadline.cancel();
            return;
        }
        http::async_read(*self->_tls, self->_buffer, self->_request, onRead);
    });
}

void HttpConnection::CheckDeadline() {
    auto self = shared_from_this();
    _deadline.async_wait([self](beast::error_code error) {
        if (error) return;
        beast::error_code ignored;
        self->Transport().close(ignored);
    });
}

void HttpConnection::ProcessRequest() {
    _response.version(_request.version());
    _response.set(http::field::server, "Beast");
    _response.keep_alive(false);
    std::vector<PathArgument> arguments;
    if (const RouteHandler* handler = HttpRouter::GetHttpHandler(_routes, _request, _response, arguments)) {
        try {
            (*handler)(_request, _response, arguments);
        } catch (const std::exception& error) {
            _response.result(http::status::internal_server_error);
            _response.body() = std::string("Error: ") + error.what();
        } catch (...) {
            _response.result(http::status::internal_server_error);
            _response.body() = "Error: [Unkown]";
        }
    }
    WriteResponse();
}

void HttpConnection::WriteResponse() {
    auto self = shared_from_this();
    _response.content_length(_response.body().size());
    auto onWrite = [self](beast::error_code, std::size_t) {
        beast::error_code ignored;
        self->Transport().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
        self->_deadline.cancel();
    };
    if (_secure)
        http::async_write(*_tls, _response, onWrite);
    else
        http::async_write(*_plain, _response, onWrite);
}

}  // namespace Korvel::Common::IO::HTTP
