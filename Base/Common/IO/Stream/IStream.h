#pragma once

#include "Base/Common/IO/Sockets/AsyncResult.h"

#include <utility>

#include <boost/asio/streambuf.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace Korvel::Common {

/// A text-oriented byte stream with blocking and asynchronous calls.
class IStream {
public:
    using TransferCallback = std::function<void(AsyncResult&, IStream&, std::size_t bytes)>;
    using TextCallback = std::function<void(AsyncResult&, IStream&, std::string text)>;

    virtual void SetTimeout(std::chrono::milliseconds& timeout) = 0;
    /// True when at least one byte went out.
    virtual bool Write(const std::string& text) = 0;
    /// The text up to and including the delimiter.
    virtual std::string ReadUntil(const std::string& delimiter) = 0;
    virtual std::size_t Read(boost::asio::streambuf& buffer) = 0;
    virtual std::size_t Write(boost::asio::streambuf& buffer) = 0;
    virtual void WriteAsync(TransferCallback callback, const std::string& text) = 0;
    virtual void ReadUntilAsync(TextCallback callback, const std::string& delimiter) = 0;
    virtual void ReadAsync(TransferCallback callback, boost::asio::streambuf& buffer) = 0;
    virtual void WriteAsync(TransferCallback callback, boost::asio::streambuf& buffer) = 0;
    virtual void Close() = 0;
    virtual ~IStream() = default;
};

}  // namespace Korvel::Common
