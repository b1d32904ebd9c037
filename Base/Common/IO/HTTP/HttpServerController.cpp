#include "Base/Common/IO/HTTP/HttpServerController.h"

#include "Base/Common/IO/HTTP/HttpConnection.h"
#include "Base/Common/IO/HTTP/HttpUserAgent.h"
#include "Base/Common/IO/HTTP/SSLCertificateGenerator.h"
#include "Base/Common/Platform/ClockedCondition.h"
#include "Base/Common/Util/Paths.h"

#include <utility>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <openssl/ssl.h>

#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace Korvel::Common::IO::HTTP {

namespace asio = boost::asio;

struct HttpServerController::Impl {
    Impl(std::uint8_t concurrencyHint) : context(concurrencyHint) {}

    // Declared before the context: a connection that the context's destruction releases still counts down.
    std::mutex liveMutex;
    Platform::ClockedCondition liveChanged;
    std::size_t live = 0;
    bool listenerClosed = false;
    asio::io_context context;
    // The accept loop and the listener's close run one at a time on it.
    asio::strand<asio::io_context::executor_type> acceptorStrand = asio::make_strand(context);
    asio::ip::tcp::acceptor acceptor{context};
    asio::ssl::context tls{asio::ssl::context::tls_server};
    bool secure = false;
    RouteTable routes;
    std::uint8_t threadCount = 2;
    std::vector<std::thread> threads;
    std::chrono::milliseconds deadline{};
    std::string keyPassword;

    void LoadServerCertificate(const std::optional<ServerCertificateFiles>& files) {
        const auto folder = Paths::ExecutablePath();
        const auto keyPath = files ? files->key : folder / PRIVATE_SSL_FILE;
        const auto certificatePath = files ? files->certificate : folder / CERTIFICATE_SSL_FILE;
        std::error_code ignored;
        std::filesystem::remove(keyPath, ignored);
        std::filesystem::remove(certificatePath, ignored);
        SSLCertificateGenerator().Generate(keyPath.string(), certificatePath.string());
        tls.set_password_callback([this](std::size_t, asio::ssl::context::password_purpose) { return keyPassword; });
        tls.use_certificate_chain_file(certificatePath.string());
        tls.use_private_key_file(keyPath.string(), asio::ssl::context::pem);
    }

    // Counts the connection while it lives.
    std::shared_ptr<HttpConnection> Tracked(HttpConnection* connection) {
        {
            std::lock_guard lock(liveMutex);
            ++live;
        }
        return std::shared_ptr<HttpConnection>(connection, [this](HttpConnection* ended) {
            delete ended;
            std::lock_guard lock(liveMutex);
            --live;
            liveChanged.NotifyAll();
        });
    }

    void Accept() {
        auto onAccept = [this](boost::system::error_code error, asio::ip::tcp::socket socket) {
            if (!error) {
                if (secure)
                    Tracked(new HttpConnection(std::move(socket), routes, tls, deadline))->Start();
                else
                    Tracked(new HttpConnection(std::move(socket), routes, deadline))->Start();
            }
            // A closed listener ends the loop.
            if (acceptor.is_open()) Accept();
        };
        acceptor.async_accept(asio::make_strand(context), asio::bind_executor(acceptorStrand, std::move(onAccept)));
    }
};

HttpServerController::HttpServerController(std::uint16_t port, bool secure, bool localOnly,
                                           std::uint8_t concurrencyHint, std::uint8_t threadCount,
                                           std::chrono::milliseconds connectionDeadline, std::string keyPassword,
                                           std::optional<ServerCertificateFiles> certificateFiles)
    : _impl(std::make_unique<Impl>(concurrencyHint)) {
    _impl->secure = secure;
    _impl->threadCount = threadCount;
    _impl->deadline = connectionDeadline;
    _impl->keyPassword = std::move(keyPassword);
    const auto address = asio::ip::make_address(localOnly ? "127.0.0.1" : "::");
    const asio::ip::tcp::endpoint endpoint(address, port);
    _impl->acceptor.open(endpoint.protocol());
    _impl->acceptor.set_option(asio::socket_base::reuse_address(true));
    _impl->acceptor.bind(endpoint);
    _impl->acceptor.listen(asio::socket_base::max_listen_connections);
    if (secure) {
        _impl->tls.set_default_verify_paths();
        // TLS 1.2 and later only; none of the library's legacy workarounds.
        _impl->tls.set_options(asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
        SSL_CTX_set_cipher_list(_impl->tls.native_handle(), TLS_CIPHER_LIST);
        _impl->LoadServerCertificate(certificateFiles);
    }
}

HttpServerController::~HttpServerController() {
    try {
        Stop();
    } catch (...) {
        std::terminate();
    }
}

void HttpServerController::RegisterHandler(boost::beast::http::verb verb, const std::string& pathPattern,
                                           RouteHandler handler) {
    _impl->routes[verb][pathPattern] = std::move(handler);
}

void HttpServerController::RunAsync() {
    _impl->Accept();
    for (std::uint8_t i = 0; i < _impl->threadCount; ++i) _impl->threads.emplace_back([this] { _impl->context.run(); });
}

void HttpServerController::Stop() {
    // The context may have run out of work on its own (listener closed, no connection left): the
    // threads are joined all the same.
    _impl->context.stop();
    for (auto& thread : _impl->threads)
        if (thread.joinable()) thread.join();
}

void HttpServerController::StopAfterAnswers(std::chrono::milliseconds limit) {
    if (!_impl->threads.empty() && !_impl->context.stopped()) {
        asio::post(_impl->acceptorStrand, [this] {
            boost::system::error_code ignored;
            _impl->acceptor.close(ignored);
            std::lock_guard lock(_impl->liveMutex);
            _impl->listenerClosed = true;
            _impl->liveChanged.NotifyAll();
        });
        std::unique_lock lock(_impl->liveMutex);
        _impl->liveChanged.WaitFor(lock, limit, [this] { return _impl->listenerClosed && _impl->live == 0; });
    }
    Stop();
}

std::uint16_t HttpServerController::Port() const { return _impl->acceptor.local_endpoint().port(); }

}  // namespace Korvel::Common::IO::HTTP
