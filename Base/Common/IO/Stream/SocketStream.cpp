#include "Base/Common/IO/Stream/SocketStream.h"

#include "Base/Common/IO/IOService.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/buffers_iterator.hpp>

#include <algorithm>
#include <ostream>

namespace Korvel::Common::IO::Stream {

namespace asio = boost::asio;

namespace {

/// The first `count` bytes of the buffer as text, consumed; the rest stays.
std::string TakeText(asio::streambuf& buffer, std::size_t count) {
    count = std::min(count, buffer.size());
    std::string text(asio::buffers_begin(buffer.data()), asio::buffers_begin(buffer.data()) + static_cast<long>(count));
    buffer.consume(count);
    return text;
}

/// Where `delimiter` ends in the buffer's bytes; 0 when it is not there.
std::size_t DelimiterEnd(const asio::streambuf& buffer, const std::string& delimiter) {
    const auto begin = asio::buffers_begin(buffer.data());
    const auto end = asio::buffers_end(buffer.data());
    const auto found = std::search(begin, end, delimiter.begin(), delimiter.end());
    if (found == end) return 0;
    return static_cast<std::size_t>(found - begin) + delimiter.size();
}

}  // namespace

SocketStream::SocketStream(ISocket& socket) : _socket(socket), _kept(std::make_shared<asio::streambuf>()) {}

SocketStream::SocketStream(std::unique_ptr<ISocket>& socket)
    : _ownedSocket(std::move(socket)), _socket(*_ownedSocket), _kept(std::make_shared<asio::streambuf>()) {}

SocketStream::~SocketStream() = default;

void SocketStream::SetTimeout(std::chrono::milliseconds& timeout) { _socket.SetTimeout(timeout); }

bool SocketStream::Write(const std::string& text) {
    asio::streambuf buffer;
    std::ostream(&buffer) << text;
    return _socket.Send(buffer) > 0;
}

std::size_t SocketStream::TakeKept(asio::streambuf& buffer) {
    const std::size_t count = _kept->size();
    if (count == 0) return 0;
    const auto copied = asio::buffer_copy(buffer.prepare(count), _kept->data());
    buffer.commit(copied);
    _kept->consume(copied);
    return copied;
}

std::string SocketStream::ReadUntil(const std::string& delimiter) {
    // Kept bytes may already hold the delimiter; otherwise the socket adds to them.
    std::size_t end = DelimiterEnd(*_kept, delimiter);
    if (end == 0) end = _socket.ReadUntil(*_kept, delimiter);
    return TakeText(*_kept, end);
}

std::size_t SocketStream::Read(asio::streambuf& buffer) {
    if (const std::size_t kept = TakeKept(buffer); kept > 0) return kept;
    return _socket.Receive(buffer);
}

std::size_t SocketStream::Write(asio::streambuf& buffer) { return _socket.Send(buffer); }

void SocketStream::WriteAsync(TransferCallback callback, const std::string& text) {
    auto buffer = std::make_shared<asio::streambuf>();
    std::ostream(buffer.get()) << text;
    _socket.SendAsync(
        [this, buffer, callback](AsyncResult& result, ISocket&, std::size_t bytes) { callback(result, *this, bytes); },
        *buffer);
}

void SocketStream::ReadUntilAsync(TextCallback callback, const std::string& delimiter) {
    if (const std::size_t end = DelimiterEnd(*_kept, delimiter); end > 0) {
        // Already here: completes on the socket's worker as any other completion does.
        auto kept = _kept;
        _socket.GetService()->Post([this, kept, end, callback] {
            AsyncResult result{true, {}};
            callback(result, *this, TakeText(*kept, end));
        });
        return;
    }
    auto kept = _kept;
    _socket.ReadUntilAsync(
        [this, kept, callback](AsyncResult& result, ISocket&, std::size_t bytes) {
            callback(result, *this, result.success ? TakeText(*kept, bytes) : std::string());
        },
        *_kept, delimiter);
}

void SocketStream::ReadAsync(TransferCallback callback, asio::streambuf& buffer) {
    if (const std::size_t kept = TakeKept(buffer); kept > 0) {
        _socket.GetService()->Post([this, kept, callback] {
            AsyncResult result{true, {}};
            callback(result, *this, kept);
        });
        return;
    }
    _socket.ReceiveAsync(
        [this, callback](AsyncResult& result, ISocket&, std::size_t bytes) { callback(result, *this, bytes); }, buffer);
}

void SocketStream::WriteAsync(TransferCallback callback, asio::streambuf& buffer) {
    _socket.SendAsync(
        [this, callback](AsyncResult& result, ISocket&, std::size_t bytes) { callback(result, *this, bytes); }, buffer);
}

void SocketStream::Close() {
    if (!_ownedSocket) return;
    _ownedSocket->ShutDown(SocketShutdownType::Both);
    _ownedSocket->Close();
}

}  // namespace Korvel::Common::IO::Stream
