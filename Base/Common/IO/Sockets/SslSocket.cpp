#include "Base/Common/IO/Sockets/SslSocket.h"

#include "Base/Common/IO/Sockets/CompletionGate.h"

#include "Base/Common/IO/Sockets/TcpSocket.h"
#include "Base/Common/IO/TlsClient.h"

#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>
#include <mutex>

namespace Korvel::Common::IO {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {
/// The largest TLS record on the wire (header, 16 KiB of data, the largest expansion): with this
/// much waiting in the socket one more read completes without waiting.
constexpr std::size_t FULL_TLS_RECORD = 5 + 16384 + 2048;
}  // namespace

/// The TLS objects and the flag that an asynchronous completion may still reach after the socket
/// object is gone, and the owner pointer that the destructor clears.
struct SslSocket::State : CompletionGate<SslSocket> {
    explicit State(tcp::socket& lowest)
        : context(asio::ssl::context::tls_client), stream(lowest, Configured(context)) {}

    static asio::ssl::context& Configured(asio::ssl::context& context) {
        ConfigureClientTls(context);
        return context;
    }

    asio::ssl::context context;
    asio::ssl::stream<tcp::socket&> stream;
};

SslSocket::SslSocket(ISocket& inner)
    : _service(inner.GetService()), _inner(inner), _state(std::make_shared<State>(inner.GetLowLevelSock())) {
    _state->Attach(this);
}

SslSocket::SslSocket(std::unique_ptr<ISocket>& inner)
    : _ownedInner(std::move(inner)),
      _service(_ownedInner->GetService()),
      _inner(*_ownedInner),
      _state(std::make_shared<State>(_inner.GetLowLevelSock())) {
    _state->Attach(this);
}

SslSocket::~SslSocket() {
    _state->Attach(nullptr);
    // The TLS shutdown waits for the peer's answer: bounded, so a vanished peer cannot hang here.
    try {
        boost::system::error_code error;
        RunGuarded(
            _timeout, NativeHandle(),
            [this](boost::system::error_code& e) {
                _state->stream.shutdown(e);
                return std::size_t{0};
            },
            error);
    } catch (...) {
    }
}

int SslSocket::NativeHandle() {
    auto& socket = _inner.GetLowLevelSock();
    return socket.is_open() ? socket.native_handle() : -1;
}

void SslSocket::SetHostName(const std::string& host) { _hostName = host; }

void SslSocket::HandShake() {
    if (_hostName.empty())
        throw boost::system::system_error(boost::system::errc::make_error_code(boost::system::errc::invalid_argument),
                                          "TLS handshake without a host name to verify");
    PrepareClientTlsSession(_state->stream.native_handle(), _hostName);
    boost::system::error_code error;
    RunGuarded(
        _timeout, NativeHandle(),
        [this](boost::system::error_code& e) {
            _state->stream.handshake(asio::ssl::stream_base::client, e);
            return std::size_t{0};
        },
        error);
    ManageErrorCode(error, false);
    _state->alive.store(true);
}

void SslSocket::ManageErrorCode(const boost::system::error_code& error, bool asynchronous) {
    _state->ManageErrorCode(error, asynchronous);
}

void SslSocket::SetTimeout(std::chrono::milliseconds& timeout) { _timeout = timeout; }
bool SslSocket::IsAlive() { return _state->alive.load(); }
bool SslSocket::IsConnected() { return _inner.IsConnected(); }
bool SslSocket::IsBound() { return _inner.IsBound(); }

void SslSocket::Close() {
    _inner.Close();
    _state->alive.store(false);
}

void SslSocket::ShutDown(SocketShutdownType type) { _inner.ShutDown(type); }
void SslSocket::Bind(TcpEndPoint& endpoint) { _inner.Bind(endpoint); }
void SslSocket::Listen() { _inner.Listen(); }
void SslSocket::Cancel() { _inner.Cancel(); }
TcpEndPoint SslSocket::GetLocalAddress() { return _inner.GetLocalAddress(); }
TcpEndPoint SslSocket::GetRemoteAddress() { return _inner.GetRemoteAddress(); }
void SslSocket::SetProtocol(IpProtocol protocol) { _inner.SetProtocol(protocol); }

std::unique_ptr<ISocket> SslSocket::Accept() {
    auto accepted = _inner.Accept();
    return std::make_unique<SslSocket>(accepted);
}

void SslSocket::Connect(TcpEndPoint& endpoint) {
    _inner.Connect(endpoint);
    if (_hostName.empty()) _hostName = endpoint.host;
}

std::size_t SslSocket::Receive(asio::streambuf& buffer) {
    ReserveReceiveRoom(buffer);
    boost::system::error_code error;
    const auto bytes = RunGuarded(
        _timeout, NativeHandle(),
        [&](boost::system::error_code& e) {
            return asio::read(_state->stream, buffer, WhatHasArrived(_inner.GetLowLevelSock(), FULL_TLS_RECORD), e);
        },
        error);
    ManageErrorCode(error, false);
    return bytes;
}

std::size_t SslSocket::Send(asio::streambuf& buffer) {
    boost::system::error_code error;
    const auto bytes = RunGuarded(
        _timeout, NativeHandle(), [&](boost::system::error_code& e) { return asio::write(_state->stream, buffer, e); },
        error);
    ManageErrorCode(error, false);
    return bytes;
}

std::size_t SslSocket::ReadUntil(asio::streambuf& buffer, const std::string& delimiter) {
    boost::system::error_code error;
    const auto bytes = RunGuarded(
        _timeout, NativeHandle(),
        [&](boost::system::error_code& e) { return asio::read_until(_state->stream, buffer, delimiter, e); }, error);
    ManageErrorCode(error, false);
    return bytes;
}

void SslSocket::AcceptAsync(AcceptCallback callback) {
    _inner.AcceptAsync([callback](AsyncResult& result, ISocket& listener, std::unique_ptr<ISocket> accepted) {
        std::unique_ptr<ISocket> decorated = std::make_unique<SslSocket>(accepted);
        callback(result, listener, std::move(decorated));
    });
}

void SslSocket::ConnectAsync(ConnectCallback callback, TcpEndPoint& endpoint) {
    if (_hostName.empty()) _hostName = endpoint.host;
    _inner.ConnectAsync(std::move(callback), endpoint);
}

void SslSocket::ReceiveAsync(TransferCallback callback, asio::streambuf& buffer) {
    asio::async_read(_state->stream, buffer, asio::transfer_at_least(1),
                     [state = _state, callback](const boost::system::error_code& error, std::size_t bytes) {
                         state->Complete(
                             error, [&](AsyncResult& result, SslSocket& owner) { callback(result, owner, bytes); });
                     });
}

void SslSocket::SendAsync(TransferCallback callback, asio::streambuf& buffer) {
    asio::async_write(
        _state->stream, buffer, [state = _state, callback](const boost::system::error_code& error, std::size_t bytes) {
            state->Complete(error, [&](AsyncResult& result, SslSocket& owner) { callback(result, owner, bytes); });
        });
}

void SslSocket::ReadUntilAsync(TransferCallback callback, asio::streambuf& buffer, const std::string& delimiter) {
    asio::async_read_until(
        _state->stream, buffer, delimiter,
        [state = _state, callback](const boost::system::error_code& error, std::size_t bytes) {
            state->Complete(error, [&](AsyncResult& result, SslSocket& owner) { callback(result, owner, bytes); });
        });
}

std::shared_ptr<IOService> SslSocket::GetService() { return _service; }
tcp::socket& SslSocket::GetLowLevelSock() { return _inner.GetLowLevelSock(); }

}  // namespace Korvel::Common::IO
