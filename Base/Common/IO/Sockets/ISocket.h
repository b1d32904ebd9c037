#pragma once

#include "Base/Common/IO/Sockets/AsyncResult.h"
#include "Base/Common/IO/Sockets/IpProtocol.h"
#include "Base/Common/IO/Sockets/SocketShutdownType.h"
#include "Base/Common/IO/Sockets/TcpEndPoint.h"

#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/streambuf.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace Korvel::Common::IO {
class IOService;
}

namespace Korvel::Common {

/// A TCP connection or listener with blocking calls (each bounded by the socket's time-out) and
/// asynchronous calls that complete on the socket's IOService worker.
class ISocket {
public:
    using AcceptCallback = std::function<void(AsyncResult&, ISocket& listener, std::unique_ptr<ISocket> accepted)>;
    using ConnectCallback = std::function<void(AsyncResult&, ISocket&)>;
    using TransferCallback = std::function<void(AsyncResult&, ISocket&, std::size_t bytes)>;

    virtual void SetTimeout(std::chrono::milliseconds& timeout) = 0;
    virtual bool IsAlive() = 0;
    virtual bool IsConnected() = 0;
    virtual bool IsBound() = 0;
    virtual void Close() = 0;
    virtual void ShutDown(SocketShutdownType type) = 0;
    virtual void Bind(IO::TcpEndPoint& endpoint) = 0;
    virtual void Listen() = 0;
    virtual void Cancel() = 0;
    virtual IO::TcpEndPoint GetLocalAddress() = 0;
    virtual IO::TcpEndPoint GetRemoteAddress() = 0;
    virtual void SetProtocol(IO::IpProtocol protocol) = 0;
    virtual std::unique_ptr<ISocket> Accept() = 0;
    virtual void Connect(IO::TcpEndPoint& endpoint) = 0;
    virtual std::size_t Receive(boost::asio::streambuf& buffer) = 0;
    virtual std::size_t Send(boost::asio::streambuf& buffer) = 0;
    /// Bytes up to and including the delimiter; the buffer may hold more after them.
    virtual std::size_t ReadUntil(boost::asio::streambuf& buffer, const std::string& delimiter) = 0;
    virtual void AcceptAsync(AcceptCallback callback) = 0;
    virtual void ConnectAsync(ConnectCallback callback, IO::TcpEndPoint& endpoint) = 0;
    virtual void ReceiveAsync(TransferCallback callback, boost::asio::streambuf& buffer) = 0;
    virtual void SendAsync(TransferCallback callback, boost::asio::streambuf& buffer) = 0;
    virtual void ReadUntilAsync(TransferCallback callback, boost::asio::streambuf& buffer,
                                const std::string& delimiter) = 0;
    virtual std::shared_ptr<IO::IOService> GetService() = 0;
    virtual boost::asio::ip::tcp::socket& GetLowLevelSock() = 0;
    virtual ~ISocket() = default;
};

}  // namespace Korvel::Common
