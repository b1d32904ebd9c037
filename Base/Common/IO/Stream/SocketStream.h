#pragma once

#include "Base/Common/IO/Sockets/ISocket.h"
#include "Base/Common/IO/Stream/IStream.h"

#include <memory>

namespace Korvel::Common::IO::Stream {

/// A stream over a socket it references or owns. Bytes that a ReadUntil read past the delimiter
/// are kept and handed out first by the next read of any form.
class SocketStream : public Korvel::Common::IStream {
public:
    explicit SocketStream(Korvel::Common::ISocket& socket);
    /// Takes the socket over (the argument is left empty).
    explicit SocketStream(std::unique_ptr<Korvel::Common::ISocket>& socket);
    ~SocketStream() override;
    SocketStream(const SocketStream&) = delete;
    SocketStream& operator=(const SocketStream&) = delete;

    void SetTimeout(std::chrono::milliseconds& timeout) override;
    bool Write(const std::string& text) override;
    std::string ReadUntil(const std::string& delimiter) override;
    std::size_t Read(boost::asio::streambuf& buffer) override;
    std::size_t Write(boost::asio::streambuf& buffer) override;
    void WriteAsync(TransferCallback callback, const std::string& text) override;
    void ReadUntilAsync(TextCallback callback, const std::string& delimiter) override;
    void ReadAsync(TransferCallback callback, boost::asio::streambuf& buffer) override;
    void WriteAsync(TransferCallback callback, boost::asio::streambuf& buffer) override;
    /// Shuts down and closes an owned socket; leaves a referenced one open.
    void Close() override;

private:
    /// Moves the kept bytes into `buffer`; their count.
    std::size_t TakeKept(boost::asio::streambuf& buffer);

    std::unique_ptr<Korvel::Common::ISocket> _ownedSocket;
    Korvel::Common::ISocket& _socket;
    std::shared_ptr<boost::asio::streambuf> _kept;
};

}  // namespace Korvel::Common::IO::Stream
