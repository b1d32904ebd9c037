#pragma once

#include "Base/Common/IO/Sockets/TcpEndPoint.h"

#include <utility>

#include <boost/asio/buffers_iterator.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace Korvel::Testing {

/// A plain asio listener on 127.0.0.1 (port 0) that serves one connection with a script on a
/// thread of its own. Destruction shuts the native sockets down, which ends any blocking call of
/// the script, and joins.
class LoopbackPeer {
public:
    using tcp = boost::asio::ip::tcp;
    using Script = std::function<void(tcp::socket&, LoopbackPeer&)>;

    explicit LoopbackPeer(Script script)
        : _acceptor(_context, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
        _acceptorHandle = _acceptor.native_handle();
        _thread = std::thread([this, script = std::move(script)] {
            tcp::socket socket(_context);
            boost::system::error_code error;
            _acceptor.accept(socket, error);
            {
                std::lock_guard<std::mutex> lock(_handleMutex);
                if (!error && !_stopped)
                    _socketHandle = socket.native_handle();
                else
                    error = boost::asio::error::operation_aborted;
            }
            _accepted.set_value();
            if (error) return;
            try {
                script(socket, *this);
            } catch (const std::exception&) {
                // A script ends when the test shuts the connection down.
            }
            std::lock_guard<std::mutex> lock(_handleMutex);
            _socketHandle = -1;
        });
    }

    ~LoopbackPeer() {
        Stop();
        if (_thread.joinable()) _thread.join();
    }

    unsigned short Port() const { return _port; }
    /// Blocks until a client has been accepted (or the listener was stopped).
    void WaitAccepted() { _acceptedFuture.wait(); }

    /// Ends the script's blocking calls and the waiting accept.
    void Stop() {
        std::lock_guard<std::mutex> lock(_handleMutex);
        _stopped = true;
        if (_socketHandle >= 0) ::shutdown(_socketHandle, SHUT_RDWR);
        if (_acceptorHandle >= 0) ::shutdown(_acceptorHandle, SHUT_RDWR);
        _acceptorHandle = -1;
    }

    /// What the script read, for the test to check.
    void Record(const std::string& bytes) {
        std::lock_guard<std::mutex> lock(_mutex);
        _received += bytes;
    }
    std::string Received() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _received;
    }

    /// Script pieces.
    static std::string ReadHead(tcp::socket& socket) {
        boost::asio::streambuf buffer;
        const auto n = boost::asio::read_until(socket, buffer, "\r\n\r\n");
        return std::string(boost::asio::buffers_begin(buffer.data()),
                           boost::asio::buffers_begin(buffer.data()) + static_cast<long>(n));
    }
    static void WriteText(tcp::socket& socket, const std::string& text) {
        boost::asio::write(socket, boost::asio::buffer(text));
    }
    /// Reads until the client closes or the peer is stopped.
    static void Hold(tcp::socket& socket) {
        char byte;
        boost::system::error_code error;
        while (!error) socket.read_some(boost::asio::buffer(&byte, 1), error);
    }

private:
    boost::asio::io_context _context;
    tcp::acceptor _acceptor;
    unsigned short _port = _acceptor.local_endpoint().port();
    std::mutex _handleMutex;
    bool _stopped = false;
    int _acceptorHandle = -1;
    int _socketHandle = -1;
    std::promise<void> _accepted;
    std::shared_future<void> _acceptedFuture = _accepted.get_future().share();
    std::mutex _mutex;
    std::string _received;
    std::thread _thread;
};

/// An endpoint of texts on loopback; port 0 gives an empty port text.
inline Korvel::Common::IO::TcpEndPoint LoopbackEndPoint(unsigned short port, const std::string& host = "127.0.0.1") {
    Korvel::Common::IO::TcpEndPoint endpoint;
    endpoint.host = host;
    endpoint.port = port == 0 ? std::string() : std::to_string(port);
    return endpoint;
}

/// The readable bytes of a buffer, left in place.
inline std::string BufferText(const boost::asio::streambuf& buffer) {
    return std::string(boost::asio::buffers_begin(buffer.data()), boost::asio::buffers_end(buffer.data()));
}

/// A loopback port that was free a moment ago.
inline unsigned short FreeLoopbackPort() {
    boost::asio::io_context context;
    boost::asio::ip::tcp::acceptor probe(context,
                                         boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
    return probe.local_endpoint().port();
}

}  // namespace Korvel::Testing
