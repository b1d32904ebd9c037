#include "Base/Common/IO/Sockets/TcpSocket.h"

#include "Base/Common/IO/Sockets/CompletionGate.h"

#include "Base/Common/IO/IOService.h"
#include "Base/Common/IO/IOTimeOut.h"
#include "Base/Common/IO/LoopbackGuard.h"

#include <boost/asio/connect.hpp>

#include <algorithm>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/system_error.hpp>

#include <sys/socket.h>

#include <atomic>
#include <mutex>

namespace Korvel::Common::IO {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

/// What an asynchronous completion may still reach after the socket object is gone: the asio
/// objects, the flags, and the owner pointer that the destructor clears.
struct TcpSocket::State : CompletionGate<TcpSocket> {
    State(asio::io_context& context, std::unique_ptr<tcp::socket> given)
        : socket(given ? std::move(given) : std::make_unique<tcp::socket>(context)), acceptor(context) {}

    std::unique_ptr<tcp::socket> socket;
    tcp::acceptor acceptor;
    std::atomic<bool> connected{false};
    std::atomic<bool> bound{false};
};

std::size_t RunGuarded(std::chrono::milliseconds timeout, int handle,
                       const std::function<std::size_t(boost::system::error_code&)>& operation,
                       boost::system::error_code& error) {
    std::atomic<bool> fired{false};
    std::size_t bytes = 0;
    {
        IOTimeOut watchdog(timeout, [&fired, handle] {
            fired.store(true);
            if (handle >= 0) ::shutdown(handle, SHUT_RDWR);
        });
        bytes = operation(error);
        watchdog.Check();
    }
    if (fired.load()) throw boost::system::system_error(asio::error::make_error_code(asio::error::timed_out));
    return bytes;
}

void ReserveReceiveRoom(asio::streambuf& buffer) {
    if (buffer.max_size() - buffer.size() >= RECEIVE_ROOM) buffer.prepare(RECEIVE_ROOM);
}

std::function<std::size_t(const boost::system::error_code&, std::size_t)> WhatHasArrived(tcp::socket& socket,
                                                                                         std::size_t unit) {
    return [&socket, unit](const boost::system::error_code& error, std::size_t total) -> std::size_t {
        // Never beyond the reserved room: a call that kept reading while a fast peer kept sending
        // would grow the buffer, and every growth copies it whole into a new allocation.
        if (error || total >= RECEIVE_ROOM) return 0;
        const std::size_t left = std::min<std::size_t>(RECEIVE_ROOM - total, asio::detail::default_max_transfer_size);
        if (total == 0) return left;
        boost::system::error_code ignored;
        return socket.available(ignored) >= unit ? left : 0;
    };
}

TcpSocket::TcpSocket(std::shared_ptr<IOService> service, std::unique_ptr<tcp::socket> socket)
    : _service(std::move(service)) {
    if (!_service) {
        _service = std::make_shared<IOService>();
        _service->Start();
    }
    _state = std::make_shared<State>(_service->GetService(), std::move(socket));
    _state->Attach(this);
}

TcpSocket::~TcpSocket() {
    _state->Attach(nullptr);
    try {
        Cancel();
    } catch (...) {
    }
    try {
        ShutDown(SocketShutdownType::Both);
    } catch (...) {
    }
    try {
        Close();
    } catch (...) {
    }
}

void TcpSocket::SetTimeout(std::chrono::milliseconds& timeout) { _timeout = timeout; }
bool TcpSocket::IsAlive() { return _state->alive.load(); }
bool TcpSocket::IsConnected() { return _state->connected.load(); }
bool TcpSocket::IsBound() { return _state->bound.load(); }

void TcpSocket::Close() {
    if (_state->connected.load()) _state->socket->close();
    if (_state->bound.load()) _state->acceptor.close();
    _state->alive.store(false);
    _state->connected.store(false);
    _state->bound.store(false);
}

void TcpSocket::ShutDown(SocketShutdownType type) {
    static constexpr tcp::socket::shutdown_type kinds[] = {tcp::socket::shutdown_receive, tcp::socket::shutdown_send,
                                                           tcp::socket::shutdown_both};
    _state->socket->shutdown(kinds[static_cast<int>(type)]);
}

void TcpSocket::Bind(TcpEndPoint& endpoint) {
    _resolver.Resolve(endpoint);
    if (_state->acceptor.is_open()) {
        _state->acceptor.bind(endpoint.address);
    } else {
        _state->acceptor = tcp::acceptor(_service->GetService(), endpoint.address, true);
    }
    _state->bound.store(true);
    _state->alive.store(true);
}

void TcpSocket::Listen() { _state->acceptor.listen(128); }

void TcpSocket::Cancel() {
    if (_state->connected.load()) _state->socket->cancel();
    if (_state->bound.load()) _state->acceptor.cancel();
}

TcpEndPoint TcpSocket::GetLocalAddress() { return TcpEndPoint(_state->socket->local_endpoint()); }
TcpEndPoint TcpSocket::GetRemoteAddress() { return TcpEndPoint(_state->socket->remote_endpoint()); }
void TcpSocket::SetProtocol(IpProtocol protocol) { _resolver.SetPreferredProtocol(protocol); }

void TcpSocket::ManageErrorCode(const boost::system::error_code& error, bool asynchronous) {
    _state->ManageErrorCode(error, asynchronous);
}

std::unique_ptr<ISocket> TcpSocket::Accept() {
    auto accepted = std::make_unique<tcp::socket>(_service->GetService());
    boost::system::error_code error;
    RunGuarded(
        _timeout, _state->acceptor.is_open() ? _state->acceptor.native_handle() : -1,
        [&](boost::system::error_code& e) {
            _state->acceptor.accept(*accepted, e);
            return std::size_t{0};
        },
        error);
    ManageErrorCode(error, false);
    return std::make_unique<TcpSocket>(_service, std::move(accepted));
}

void TcpSocket::Connect(TcpEndPoint& endpoint) {
    GuardDestination(endpoint.host);
    _resolver.Resolve(endpoint);
    auto& socket = *_state->socket;
    boost::system::error_code error;
    if (!socket.is_open()) socket.open(endpoint.address.protocol(), error);
    if (!error) {
        RunGuarded(
            _timeout, socket.native_handle(),
            [&](boost::system::error_code& e) {
                socket.connect(endpoint.address, e);
                return std::size_t{0};
            },
            error);
    }
    ManageErrorCode(error, false);
    _state->connected.store(true);
    _state->alive.store(true);
}

std::size_t TcpSocket::Receive(asio::streambuf& buffer) {
    ReserveReceiveRoom(buffer);
    boost::system::error_code error;
    auto& socket = *_state->socket;
    const auto bytes = RunGuarded(
        _timeout, socket.is_open() ? socket.native_handle() : -1,
        [&](boost::system::error_code& e) { return asio::read(socket, buffer, WhatHasArrived(socket, 1), e); }, error);
    ManageErrorCode(error, false);
    return bytes;
}

std::size_t TcpSocket::Send(asio::streambuf& buffer) {
    boost::system::error_code error;
    auto& socket = *_state->socket;
    const auto bytes = RunGuarded(
        _timeout, socket.is_open() ? socket.native_handle() : -1,
        [&](boost::system::error_code& e) { return asio::write(socket, buffer, e); }, error);
    ManageErrorCode(error, false);
    return bytes;
}

std::size_t TcpSocket::ReadUntil(asio::streambuf& buffer, const std::string& delimiter) {
    boost::system::error_code error;
    auto& socket = *_state->socket;
    const auto bytes = RunGuarded(
        _timeout, socket.is_open() ? socket.native_handle() : -1,
        [&](boost::system::error_code& e) { return asio::read_until(socket, buffer, delimiter, e); }, error);
    ManageErrorCode(error, false);
    return bytes;
}

void TcpSocket::AcceptAsync(AcceptCallback callback) {
    auto accepted =
        std::make_shared<std::unique_ptr<tcp::socket>>(std::make_unique<tcp::socket>(_service->GetService()));
    auto& target = **accepted;
    _state->acceptor.async_accept(
        // The completion holds no reference of its own to the service: released last on the worker,
        // it would make the worker join itself. The owner, alive here, lends its service.
        target, [state = _state, accepted, callback](const boost::system::error_code& error) {
            state->Complete(error, [&](AsyncResult& result, TcpSocket& owner) {
                auto socket = std::make_unique<TcpSocket>(owner.GetService(), std::move(*accepted));
                callback(result, owner, std::move(socket));
            });
        });
}

void TcpSocket::ConnectAsync(ConnectCallback callback, TcpEndPoint& endpoint) {
    GuardDestination(endpoint.host);
    _resolver.Resolve(endpoint);
    _state->socket->async_connect(endpoint.address, [state = _state, callback](const boost::system::error_code& error) {
        if (!error) {
            state->connected.store(true);
            state->alive.store(true);
        }
        state->Complete(error, [&](AsyncResult& result, TcpSocket& owner) { callback(result, owner); });
    });
}

void TcpSocket::ReceiveAsync(TransferCallback callback, asio::streambuf& buffer) {
    asio::async_read(*_state->socket, buffer, asio::transfer_at_least(1),
                     [state = _state, callback](const boost::system::error_code& error, std::size_t bytes) {
                         state->Complete(
                             error, [&](AsyncResult& result, TcpSocket& owner) { callback(result, owner, bytes); });
                     });
}

void TcpSocket::SendAsync(TransferCallback callback, asio::streambuf& buffer) {
    asio::async_write(
        *_state->socket, buffer, [state = _state, callback](const boost::system::error_code& error, std::size_t bytes) {
            state->Complete(error, [&](AsyncResult& result, TcpSocket& owner) { callback(result, owner, bytes); });
        });
}

void TcpSocket::ReadUntilAsync(TransferCallback callback, asio::streambuf& buffer, const std::string& delimiter) {
    asio::async_read_until(
        *_state->socket, buffer, delimiter,
        [state = _state, callback](const boost::system::error_code& error, std::size_t bytes) {
            state->Complete(error, [&](AsyncResult& result, TcpSocket& owner) { callback(result, owner, bytes); });
        });
}

std::shared_ptr<IOService> TcpSocket::GetService() { return _service; }
tcp::socket& TcpSocket::GetLowLevelSock() { return *_state->socket; }

}  // namespace Korvel::Common::IO
