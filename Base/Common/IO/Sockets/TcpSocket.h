#pragma once

#include "Base/Common/IO/Sockets/ISocket.h"
#include "Base/Common/IO/Sockets/TcpResolver.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace Korvel::Common::IO {

/// A plain TCP socket. Every blocking call is bounded by the socket's time-out (30000 ms unless
/// set): when it runs out, the native socket is shut down, which ends the call, and the call
/// throws boost::system::system_error(timed_out). Asynchronous calls complete on the service's
/// worker; a socket destroyed before its completion drops the callback.
class TcpSocket : public Korvel::Common::ISocket {
public:
    /// An empty service is replaced by a new one that the socket starts; an empty socket by a new,
    /// unopened one on the service's context.
    explicit TcpSocket(std::shared_ptr<IOService> service = nullptr,
                       std::unique_ptr<boost::asio::ip::tcp::socket> socket = nullptr);
    /// Cancels, shuts down both ways and closes; never throws.
    ~TcpSocket() override;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    void SetTimeout(std::chrono::milliseconds& timeout) override;
    bool IsAlive() override;
    bool IsConnected() override;
    bool IsBound() override;
    void Close() override;
    void ShutDown(SocketShutdownType type) override;
    void Bind(TcpEndPoint& endpoint) override;
    void Listen() override;
    void Cancel() override;
    TcpEndPoint GetLocalAddress() override;
    TcpEndPoint GetRemoteAddress() override;
    void SetProtocol(IpProtocol protocol) override;
    std::unique_ptr<ISocket> Accept() override;
    void Connect(TcpEndPoint& endpoint) override;
    std::size_t Receive(boost::asio::streambuf& buffer) override;
    std::size_t Send(boost::asio::streambuf& buffer) override;
    std::size_t ReadUntil(boost::asio::streambuf& buffer, const std::string& delimiter) override;
    void AcceptAsync(AcceptCallback callback) override;
    void ConnectAsync(ConnectCallback callback, TcpEndPoint& endpoint) override;
    void ReceiveAsync(TransferCallback callback, boost::asio::streambuf& buffer) override;
    void SendAsync(TransferCallback callback, boost::asio::streambuf& buffer) override;
    void ReadUntilAsync(TransferCallback callback, boost::asio::streambuf& buffer,
                        const std::string& delimiter) override;
    std::shared_ptr<IOService> GetService() override;
    boost::asio::ip::tcp::socket& GetLowLevelSock() override;

    /// End of file clears the alive flag; outside an asynchronous completion any error is thrown.
    void ManageErrorCode(const boost::system::error_code& error, bool asynchronous);

    struct State;

private:
    std::shared_ptr<IOService> _service;
    std::shared_ptr<State> _state;
    std::chrono::milliseconds _timeout{30000};
    TcpResolver _resolver{IpProtocol::IPv4};
};

/// Runs `operation` (which reports through its error code) under a watchdog of `timeout` that
/// shuts the native socket `handle` down when it fires; the call then throws timed_out whatever
/// the operation reported. The owner's thread closes the socket afterwards, never the watchdog.
std::size_t RunGuarded(std::chrono::milliseconds timeout, int handle,
                       const std::function<std::size_t(boost::system::error_code&)>& operation,
                       boost::system::error_code& error);

/// The most one Receive takes.
inline constexpr std::size_t RECEIVE_ROOM = 262144;

/// Makes room for RECEIVE_ROOM bytes in `buffer` before a Receive, so that one call (and one
/// watchdog) takes whatever has arrived rather than the stream buffer's 512-byte minimum.
void ReserveReceiveRoom(boost::asio::streambuf& buffer);

/// The completion condition of a Receive: at least one byte, then more only while `socket` already
/// holds at least `unit` bytes, so the call never waits past its first read, and never more than
/// RECEIVE_ROOM bytes in all. `unit` is what one further read takes without blocking: 1 on plain
/// TCP, a whole record under TLS.
std::function<std::size_t(const boost::system::error_code&, std::size_t)> WhatHasArrived(
    boost::asio::ip::tcp::socket& socket, std::size_t unit);

}  // namespace Korvel::Common::IO
