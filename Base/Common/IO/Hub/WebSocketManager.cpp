#include <utility>

#include "Base/Common/IO/Hub/WebSocketManager.h"

#include "Base/Common/IO/Hub/HubLogText.h"
#include "Base/Common/IO/IOServiceTimeout.h"
#include "Base/Common/IO/LoopbackGuard.h"
#include "Base/Common/IO/TlsClient.h"
#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/URIHandler.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/format.hpp>
#include <boost/system/system_error.hpp>

#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace Korvel::Common::IO {

namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using Tcp = asio::ip::tcp;
using HubStream = websocket::stream<asio::ssl::stream<Tcp::socket>>;

constexpr const char* HUB_HANDSHAKE = R"({"protocol":"json","version":1})";
constexpr const char* SUBSCRIBE_TARGET = "SuscribeAgent";
// {"type:6"} and the record separator: what the hub expects as the payload of a ping frame.
constexpr const char HUB_PING_PAYLOAD[] = "{\"type:6\"}\x1e";

std::string HubTarget(const URIHandler& uri) {
    std::string path = uri.GetPath();
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path + WebSocketManager::HUB_SUFFIX;
}

std::vector<std::string> SystemResolve(const std::string& host, const std::string& port) {
    asio::io_context context;
    Tcp::resolver resolver(context);
    std::vector<std::string> addresses;
    for (const auto& entry : resolver.resolve(host, port)) addresses.push_back(entry.endpoint().address().to_string());
    return addresses;
}

// A name resolution running on a thread of its own. The thread hands its result to the manager's
// context only while nobody gave up on it; an abandoned one ends on its own, its result unused.
struct PendingResolution {
    std::mutex mutex;
    bool abandoned = false;
    asio::io_context* io = nullptr;
};

// An answer read whole: without its separator; an empty text stays empty (and fails to parse).
nlohmann::json ParseAnswer(std::string text) {
    if (!text.empty()) text.pop_back();
    return NestingLimit::ParseJson(text);
}

}  // namespace

// The asio objects. Every operation is an asynchronous one run to its end on the calling thread, so
// shutting the socket down from another thread is only a task posted to this context: it runs on
// the caller's thread, between the steps of the blocked operation.
struct WebSocketManager::Impl {
    using Completion = std::function<void(const boost::system::error_code&)>;

    explicit Impl(Resolver resolve) : resolver(resolve ? std::move(resolve) : Resolver(SystemResolve)) {}
    ~Impl() { AbandonResolution(); }

    asio::io_context io;
    asio::ssl::context tls{asio::ssl::context::tls_client};
    Resolver resolver;
    std::unique_ptr<HubStream> stream;
    boost::beast::flat_buffer readBuffer;
    std::string received;
    // The resolution in progress, what keeps the context running meanwhile, and its completion.
    std::shared_ptr<PendingResolution> resolution;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> resolutionWork;
    Completion resolutionDone;
    std::vector<Tcp::endpoint> resolved;
    // The close handshake of the current stream: begun, and how it ended.
    bool closeStarted = false;
    std::optional<boost::system::error_code> closeResult;

    // Starts resolving on a thread of its own; `done` runs on the context's thread.
    void StartResolution(const std::string& host, const std::string& port, Completion done) {
        auto pending = std::make_shared<PendingResolution>();
        pending->io = &io;
        resolution = pending;
        resolutionWork.emplace(asio::make_work_guard(io));
        resolutionDone = std::move(done);
        resolved.clear();
        std::thread([this, pending, resolve = resolver, host, port, numeric = std::stoi(port)] {
            std::vector<Tcp::endpoint> endpoints;
            boost::system::error_code error;
            try {
                for (const auto& address : resolve(host, port))
                    endpoints.emplace_back(asio::ip::make_address(address), static_cast<unsigned short>(numeric));
                if (endpoints.empty()) error = asio::error::host_not_found;
            } catch (const boost::system::system_error& failure) {
                error = failure.code();
            } catch (const std::exception&) {
                error = asio::error::host_not_found;
            }
            std::lock_guard lock(pending->mutex);
            if (pending->abandoned) return;
            // Not abandoned, so the context (and this object) still exist; the task runs only if it does.
            asio::post(*pending->io, [this, pending, endpoints = std::move(endpoints), error]() mutable {
                if (resolution == pending) FinishResolution(error, std::move(endpoints));
            });
        }).detach();
    }

    // Gives up on the resolution in progress: its completion runs now with operation_aborted.
    void AbandonResolution() {
        if (!resolution) return;
        {
            std::lock_guard lock(resolution->mutex);
            resolution->abandoned = true;
        }
        FinishResolution(asio::error::operation_aborted, {});
    }

    void FinishResolution(const boost::system::error_code& error, std::vector<Tcp::endpoint> endpoints) {
        resolution.reset();
        resolutionWork.reset();
        resolved = std::move(endpoints);
        auto done = std::move(resolutionDone);
        resolutionDone = nullptr;
        if (done) done(error);
    }

    // Starts the close handshake of the current stream, once.
    void StartClose(Completion done) {
        closeStarted = true;
        stream->async_close(websocket::close_code::normal,
                            [this, done = std::move(done)](const boost::system::error_code& error) {
                                closeResult = error;
                                if (done) done(error);
                            });
    }

    template <typename Start>
    boost::system::error_code Run(const std::atomic<bool>& cancelled, Start&& start, std::size_t* bytes = nullptr) {
        if (cancelled.load()) return asio::error::operation_aborted;
        boost::system::error_code result = asio::error::would_block;
        io.restart();
        start([&result, bytes](const boost::system::error_code& error, auto... rest) {
            result = error;
            (StoreBytes(bytes, rest), ...);
        });
        io.run();
        return result;
    }

    template <typename T>
    static void StoreBytes(std::size_t* bytes, const T& value) {
        if constexpr (std::is_convertible_v<T, std::size_t>) {
            if (bytes != nullptr) *bytes = value;
        }
    }

    // Runs on the thread that runs the context; closing here cancels the pending operation.
    void ShutSocket(bool report) {
        AbandonResolution();
        if (!stream) return;
        auto& socket = boost::beast::get_lowest_layer(*stream);
        if (!socket.is_open()) return;
        boost::system::error_code error;
        socket.shutdown(Tcp::socket::shutdown_both, error);
        if (error == asio::error::not_connected) error.clear();
        boost::system::error_code closed;
        socket.close(closed);
        if (!error) error = closed;
        if (!report) return;
        if (error)
            KLOG_WRN(boost::format("CancelIO error (ignorable): %1%") % error.message());
        else
            KLOG_INF("Pending I/O cancelled successfully");
    }

    bool Open() const { return stream && stream->is_open() && boost::beast::get_lowest_layer(*stream).is_open(); }
};

class WebSocketManager::Watchdog {
public:
    Watchdog(WebSocketManager& owner, const char* line)
        : _timeout(owner._watchdogs, owner._ioTimeout, [&owner, line, generation = ++owner._generation] {
              KLOG_ERR(line);
              asio::post(owner._impl->io, [&owner, generation] {
                  if (owner._generation.load() == generation) owner._impl->ShutSocket(false);
              });
          }) {}
    void Check() { _timeout.Check(); }

private:
    IOServiceTimeout _timeout;
};

nlohmann::json ConnectionInfo::ConvertToJson() const {
    return nlohmann::json{{IDENTIFIER, identifier}, {NAME, name}, {TENANT, tenant}};
}

ConnectionInfo ConnectionInfo::Deserialize(const nlohmann::json& json) {
    ConnectionInfo info;
    if (json.contains(IDENTIFIER)) info.identifier = json.at(IDENTIFIER).get<std::string>();
    if (json.contains(NAME)) info.name = json.at(NAME).get<std::string>();
    if (json.contains(TENANT)) info.tenant = json.at(TENANT).get<std::string>();
    return info;
}

WebSocketManager::WebSocketManager(const std::string& url, std::chrono::milliseconds ioTimeout,
                                   std::chrono::milliseconds pingInterval, Resolver resolver)
    : _url(url),
      _ioTimeout(ioTimeout),
      _pingInterval(pingInterval),
      _nextPing(Platform::Clock().Now()),
      _impl(std::make_unique<Impl>(std::move(resolver))) {
    ConfigureClientTls(_impl->tls);
    _watchdogs.Start();
}

WebSocketManager::~WebSocketManager() {
    KLOG_ENTER();
    try {
        Close();
        _watchdogs.Stop();
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error closing WebSocket connection: %1%") % error.what());
    }
    KLOG_EXIT();
}

void WebSocketManager::UpdateOpen() { _open.store(_impl->Open()); }

bool WebSocketManager::Connect() {
    KLOG_ENTER();
    Close();
    _impl->stream = std::make_unique<HubStream>(_impl->io, _impl->tls);
    _impl->closeStarted = false;
    _impl->closeResult.reset();
    _impl->received.clear();
    _impl->readBuffer.clear();
    try {
        Watchdog watchdog(*this, "Connection will be closed by timeout");
        const URIHandler uri(_url);
        std::string host = uri.GetHost();
        URIHandler::RemoveBrackets(host);
        GuardDestination(host);
        auto& stream = *_impl->stream;
        // A fired watchdog is the reason of whatever failed after it.
        auto check = [&watchdog](const boost::system::error_code& error) {
            watchdog.Check();
            if (error) throw boost::system::system_error(error);
        };
        check(_impl->Run(_cancelled, [&](auto handler) {
            _impl->StartResolution(host, std::to_string(uri.GetDefaultPort()), std::move(handler));
        }));
        const auto addresses = std::move(_impl->resolved);
        check(_impl->Run(_cancelled, [&](auto handler) {
            asio::async_connect(boost::beast::get_lowest_layer(stream), addresses, std::move(handler));
        }));
        PrepareClientTlsSession(stream.next_layer().native_handle(), host);
        check(_impl->Run(_cancelled, [&](auto handler) {
            stream.next_layer().async_handshake(asio::ssl::stream_base::client, std::move(handler));
        }));
        check(_impl->Run(_cancelled,
                         [&](auto handler) { stream.async_handshake(host, HubTarget(uri), std::move(handler)); }));
        stream.text(true);
        UpdateOpen();
        watchdog.Check();
        if (!Send(nlohmann::json::parse(HUB_HANDSHAKE))) {
            KLOG_ERR("Unable to send message error ");
            return false;
        }
        check(_impl->Run(_cancelled, [&](auto handler) { stream.async_read(_impl->readBuffer, std::move(handler)); }));
        watchdog.Check();
        std::string text = boost::beast::buffers_to_string(_impl->readBuffer.data());
        _impl->readBuffer.clear();
        if (!ParseAnswer(std::move(text)).empty()) {
            KLOG_ERR("Unable to send message error ");
            return false;
        }
        KLOG_INF("WebSocket service conected");
        KLOG_EXIT();
        return true;
    } catch (const boost::system::system_error& error) {
        UpdateOpen();
        KLOG_ERR(boost::format("Could not connect error: %1%") % error.what());
        KLOG_EXIT();
        return false;
    } catch (...) {
        UpdateOpen();
        throw;
    }
}

bool WebSocketManager::Subscribe(const std::string& identifier, const std::string& name) {
    KLOG_ENTER();
    ConnectionInfo identity;
    identity.identifier = identifier;
    identity.name = name;
    identity.tenant = "0";
    const nlohmann::json invocation{{"arguments", nlohmann::json::array({identity.ConvertToJson()})},
                                    {"invocationId", "0"},
                                    {"target", SUBSCRIBE_TARGET},
                                    {"type", 1}};
    KLOG_INF(HubLogText::Describe(invocation));
    if (!_impl->stream || !Send(invocation)) {
        KLOG_ERR("Failure to subscribe to the sevidor");
        return false;
    }
    Watchdog watchdog(*this, "Subscribe read timeout, closing socket to unblock I/O");
    const auto error =
        _impl->Run(_cancelled, [&](auto handler) { _impl->stream->async_read(_impl->readBuffer, std::move(handler)); });
    UpdateOpen();
    watchdog.Check();
    if (error) {
        KLOG_ERR(boost::format("Subscribe read failed: %1%") % error.message());
        return false;
    }
    std::string text = boost::beast::buffers_to_string(_impl->readBuffer.data());
    _impl->readBuffer.clear();
    const auto answer = ParseAnswer(std::move(text));
    if (!answer.is_object() || !answer.contains("type") || answer["type"] != 3) return false;
    if (answer.contains("result")) return true;
    if (answer.contains("error")) {
        const auto& detail = answer["error"];
        KLOG_ERR(boost::format("Error: %1%") % (detail.is_string() ? detail.get<std::string>() : detail.dump()));
    }
    return false;
}

bool WebSocketManager::Send(const nlohmann::json& message) {
    if (!_impl->stream) return false;
    // Replacing invalid UTF-8: an answer that cannot be written would otherwise stay first in the
    // controller's queue and stop reception for good.
    std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text.push_back(RECORD_SEPARATOR);
    KLOG_DBG(boost::format("Sending message: %1%") % HubLogText::Describe(message));
    try {
        std::size_t written = 0;
        const auto error = _impl->Run(
            _cancelled, [&](auto handler) { _impl->stream->async_write(asio::buffer(text), std::move(handler)); },
            &written);
        UpdateOpen();
        if (error) {
            KLOG_ERR(boost::format("Lost Connection: %1%") % error.message());
            return false;
        }
        if (written < text.size()) KLOG_ERR("Incomplete package sent");
        return true;
    } catch (const boost::system::system_error& error) {
        UpdateOpen();
        KLOG_ERR(boost::format("Unable to send message error: %1%") % error.what());
        return false;
    }
}

bool WebSocketManager::KeepAlive() {
    KLOG_DBG("Sending PING");
    if (!_impl->stream) return false;
    const websocket::ping_data payload(HUB_PING_PAYLOAD, sizeof(HUB_PING_PAYLOAD) - 1);
    const auto error =
        _impl->Run(_cancelled, [&](auto handler) { _impl->stream->async_ping(payload, std::move(handler)); });
    UpdateOpen();
    if (error) {
        KLOG_ERR(boost::format("Lost Connection: %1%") % error.message());
        return false;
    }
    return true;
}

bool WebSocketManager::ValidateConnection() {
    if (!_impl->Open()) return false;
    const auto now = Platform::Clock().Now();
    if (now > _nextPing) {
        if (!KeepAlive()) return false;
        _nextPing = now + _pingInterval;
    }
    return true;
}

bool WebSocketManager::IsConnected() const { return _open.load(); }

std::vector<nlohmann::json> WebSocketManager::Receive() {
    std::vector<nlohmann::json> messages;
    if (!_impl->Open()) {
        KLOG_DBG("Receive called with no active stream");
        return messages;
    }
    boost::system::error_code error;
    {
        Watchdog watchdog(*this, "Receive timeout, closing socket to unblock I/O");
        error = _impl->Run(_cancelled,
                           [&](auto handler) { _impl->stream->async_read(_impl->readBuffer, std::move(handler)); });
        UpdateOpen();
        watchdog.Check();
    }
    if (error) {
        _impl->readBuffer.clear();
        if (error == asio::error::operation_aborted)
            KLOG_WRN("Read cancelled (timeout)");
        else
            KLOG_WRN(boost::format("Read failed: %1%") % error.message());
        return messages;
    }
    const auto data = _impl->readBuffer.cdata();
    _impl->received.append(static_cast<const char*>(data.data()), data.size());
    _impl->readBuffer.clear();
    CutHubMessages(_impl->received, messages);
    KLOG_EXIT();
    return messages;
}

void WebSocketManager::CutHubMessages(std::string& buffer, std::vector<nlohmann::json>& messages) {
    // One pass over the bytes; the consumed front is removed once per call, so a message holding
    // many hub messages costs no more than reading it.
    std::size_t start = 0;
    for (;;) {
        const void* found = std::memchr(buffer.data() + start, RECORD_SEPARATOR, buffer.size() - start);
        if (found == nullptr) break;
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - buffer.data());
        const std::string_view text(buffer.data() + start, end - start);
        start = end + 1;
        if (text.empty()) continue;
        try {
            messages.push_back(NestingLimit::ParseJson(text));
            KLOG_DBG(HubLogText::Describe(messages.back()));
        } catch (const nlohmann::json::exception& parseError) {
            KLOG_WRN(boost::format("SON parse error: %1%") % parseError.what());
        }
    }
    buffer.erase(0, start);
}

void WebSocketManager::CancelIO() {
    _cancelled.store(true);
    asio::post(_impl->io, [impl = _impl.get()] { impl->ShutSocket(true); });
}

// The task runs on the thread that runs the context: inside the operation the worker is blocked in,
// or, when none is, in the next one (Close's, once the owner stopped its worker).
void WebSocketManager::BeginClose() {
    asio::post(_impl->io, [this] {
        if (!_impl->closeStarted) {
            if (_impl->Open() && !_cancelled.load()) {
                _closeWatchdog = std::make_unique<Watchdog>(*this, "Close timeout, closing socket");
                _impl->StartClose({});
            } else {
                _impl->ShutSocket(true);
            }
        }
        _cancelled.store(true);
    });
}

bool WebSocketManager::Close() {
    KLOG_ENTER();
    bool result = true;
    const bool wasOpen = _impl->Open();
    if (wasOpen && !_cancelled.load()) {
        Watchdog watchdog(*this, "Close timeout, closing socket");
        // Beast's close ends with the TLS shutdown of the stream (its teardown).
        _impl->Run(_cancelled, [&](auto handler) { _impl->StartClose(std::move(handler)); });
    }
    // Begun here or by BeginClose.
    const bool closed = _impl->closeResult.has_value();
    if (closed) {
        const auto error = *_impl->closeResult;
        if (error && error != asio::ssl::error::stream_truncated && error != asio::error::eof) {
            KLOG_ERR(boost::format("close error: %1%") % error.message());
            result = false;
        }
    }
    if (_impl->stream) {
        auto& socket = boost::beast::get_lowest_layer(*_impl->stream);
        if (socket.is_open()) {
            boost::system::error_code error;
            socket.close(error);
            if (error && result) {
                KLOG_WRN(boost::format("Unable to close tcp socket: %1%") % error.message());
                result = false;
            }
        }
    }
    if (closed && result) KLOG_INF("WebSocket disconnected successfully");
    // Tasks posted for the old stream (a late watchdog) must not reach the next one.
    ++_generation;
    _closeWatchdog.reset();
    _impl->stream.reset();
    _impl->closeResult.reset();
    _impl->readBuffer.clear();
    _open.store(false);
    KLOG_EXIT();
    return result;
}

}  // namespace Korvel::Common::IO
