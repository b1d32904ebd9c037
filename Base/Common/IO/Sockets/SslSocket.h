#pragma once

#include "Base/Common/IO/Sockets/ISocket.h"

#include <memory>
#include <string>

namespace Korvel::Common::IO {

/// TLS over another socket (the inner socket), with the agent's client TLS recipe: the default
/// trust store, the peer's chain and host name checked, the host sent as SNI. The host is the one
/// of the endpoint given to Connect, or the one given to SetHostName (a tunnel, whose Connect went
/// to the proxy). Blocking calls, the handshake and the TLS shutdown of the destructor are bounded
/// by the socket's time-out.
class SslSocket : public Korvel::Common::ISocket {
public:
    /// Decorates `inner` without owning it.
    explicit SslSocket(Korvel::Common::ISocket& inner);
    /// Decorates `inner` and takes it over (the argument is left empty).
    explicit SslSocket(std::unique_ptr<Korvel::Common::ISocket>& inner);
    ~SslSocket() override;
    SslSocket(const SslSocket&) = delete;
    SslSocket& operator=(const SslSocket&) = delete;

    /// The name the server's certificate must carry; replaces the one taken from Connect.
    void SetHostName(const std::string& host);
    /// The client handshake; throws boost::system::system_error on failure and when no host is known.
    void HandShake();

    void SetTimeout(std::chrono::milliseconds& timeout) override;
    /// True after a successful handshake; cleared by Close and by end of file.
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

    struct State;

private:
    void ManageErrorCode(const boost::system::error_code& error, bool asynchronous);
    int NativeHandle();

    std::unique_ptr<Korvel::Common::ISocket> _ownedInner;
    std::shared_ptr<IOService> _service;
    Korvel::Common::ISocket& _inner;
    std::chrono::milliseconds _timeout{30000};
    std::string _hostName;
    std::shared_ptr<State> _state;
};

}  // namespace Korvel::Common::IO
