#pragma once

#include "Base/Common/IO/HTTP/HttpContentDispositionProcessor.h"
#include "Base/Common/IO/HTTP/HttpUserAgent.h"
#include "Base/Common/IO/LoopbackGuard.h"
#include "Base/Common/Util/Logger.h"

#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/format.hpp>
#include <boost/system/system_error.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace Korvel::Common::IO::HTTP {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;

/// Header fields of a request, ordered by name; each replaces a field of the same name.
using HttpHeaders = std::map<std::string, std::string>;

/// One blocking HTTP/1.1 exchange on the calling thread; every network phase has its own limit.
/// T is the connection class (SendRequest, Close, Stream, Abandon).
template <typename T>
class BaseHttpClient {
public:
    /// Default limit of one network phase.
    static constexpr std::chrono::milliseconds DEFAULT_PHASE_LIMIT{30000};
    /// Largest text body kept in memory and largest response header accepted.
    static constexpr std::uint64_t TEXT_BODY_LIMIT = 64ull * 1024 * 1024;
    static constexpr std::uint32_t HEADER_LIMIT = 1024 * 1024;
    /// Capacity of the read buffer.
    static constexpr std::size_t READ_BUFFER_SIZE = 256 * 1024;

    BaseHttpClient(std::string host, std::string port, std::chrono::milliseconds phaseLimit)
        : _host(std::move(host)), _port(std::move(port)), _phaseLimit(phaseLimit) {
        // Reads are sized by the buffer's free capacity: keep it large so bodies come in big pieces.
        _buffer.reserve(READ_BUFFER_SIZE);
    }

    /// Any verb; the whole response kept in memory; throws unless 200 and the sizes agree.
    http::response<http::string_body> SendStringRequest(http::verb verb, const std::string& target,
                                                        const HttpHeaders& headers) {
        KLOG_DBG(boost::format("About to download string content %1%%2%") % _host % target);
        Self().SendRequest(verb, target, headers);
        http::response_parser<http::string_body> parser;
        parser.body_limit(TEXT_BODY_LIMIT);
        parser.header_limit(HEADER_LIMIT);
        beast::error_code error;
        http::async_read(Self().Stream(), _buffer, parser,
                         [&error](const beast::error_code& ec, std::size_t) { error = ec; });
        RunWithTimeout(_context, _phaseLimit);
        PrintHeaders(parser);
        ValidateErrorCode(error);
        EnsureOkStatusCode(parser);
        TryClose();
        const auto length = GetContentLength(parser);
        const auto bodySize = parser.get().body().size();
        if (length && *length != bodySize) {
            KLOG_ERR(boost::format("Download content size %1% and header size %2% are different") % bodySize % *length);
            throw std::runtime_error("File size is not the same");
        }
        KLOG_DBG("Success downloading string content");
        return parser.get();
    }

    /// SendStringRequest with GET.
    http::response<http::string_body> GetStringResponse(const std::string& target, const HttpHeaders& headers) {
        return SendStringRequest(http::verb::get, target, headers);
    }

    /// GET with the body streamed into `filePath`, appended or rewritten by the 206 rules.
    /// The returned message lives inside the client.
    http::response<http::file_body>& GetFileResponse(const std::string& target, const std::filesystem::path& filePath,
                                                     const HttpHeaders& headers, bool requireRangeConfirmation) {
        KLOG_DBG(boost::format("About to download file content %1%%2% to %3%") % _host % target % filePath.string());
        Self().SendRequest(http::verb::get, target, headers);
        _fileParser.body_limit(std::numeric_limits<std::uint64_t>::max());
        _fileParser.header_limit(HEADER_LIMIT);
        beast::error_code error;
        http::async_read_header(Self().Stream(), _buffer, _fileParser,
                                [&error](const beast::error_code& ec, std::size_t) { error = ec; });
        RunWithTimeout(_context, _phaseLimit);
        PrintHeaders(_fileParser);
        ValidateErrorCode(error);

        auto& message = _fileParser.get();
        const unsigned status = message.result_int();
        if (status != 200 && status != 206) {
            const std::string text = (boost::format("Unexpected status code: %1%") % status).str();
            KLOG_ERR(text);
            throw std::runtime_error(text);
        }
        std::uint64_t received = 0;
        std::error_code sizeError;
        const std::uint64_t existing =
            std::filesystem::exists(filePath, sizeError) ? std::filesystem::file_size(filePath, sizeError) : 0;
        const auto length = GetContentLength(_fileParser);
        const std::uint64_t expected = length.value_or(0);

        bool append = false;
        if (requireRangeConfirmation) {
            const auto confirmation = message["x-korvel-range-request"];
            append = status == 206 && beast::iequals(confirmation, "true");
        } else {
            append = status == 206;
        }
        // Beast's append mode truncates: open the existing file and continue at its end.
        if (append && existing > 0) {
            message.body().open(filePath.c_str(), beast::file_mode::append_existing, error);
            if (!error) message.body().file().seek(existing, error);
        } else {
            message.body().open(filePath.c_str(), beast::file_mode::write, error);
        }
        if (error) throw boost::system::system_error(error);

        auto& file = message.body().file();
        _chunkBody = [&file, &received](std::uint64_t remain, beast::string_view body,
                                        beast::error_code& ec) -> std::size_t {
            file.write(body.data(), body.size(), ec);
            if (ec) return 0;
            received += body.size();
            if (remain == body.size()) ec = http::error::end_of_chunk;
            return body.size();
        };
        _fileParser.on_chunk_body(_chunkBody);

        if (!_fileParser.chunked()) {
            if (!length) throw std::runtime_error("No content length or disposition and not chunked");
            while (received < expected && !_fileParser.is_done()) {
                std::size_t consumed = 0;
                http::async_read_some(Self().Stream(), _buffer, _fileParser,
                                      [&error, &consumed](const beast::error_code& ec, std::size_t n) {
                                          error = ec;
                                          consumed = n;
                                      });
                RunWithTimeout(_context, _phaseLimit);
                received += consumed;
                if (received >= expected) break;
                if (error) throw boost::system::system_error(error);
            }
        } else {
            KLOG_DBG("Download is chunked");
            while (!_fileParser.is_done()) {
                http::async_read_some(Self().Stream(), _buffer, _fileParser,
                                      [&error](const beast::error_code& ec, std::size_t) { error = ec; });
                RunWithTimeout(_context, _phaseLimit);
                if (error == http::error::end_of_chunk) continue;
                if (error) throw boost::system::system_error(error);
            }
        }
        message.body().close();
        TryClose();

        const std::uint64_t fileSize = std::filesystem::file_size(filePath, sizeError);
        const std::uint64_t limit = _fileParser.chunked() ? expected : expected + existing;
        if (expected != 0) {
            if (fileSize > limit) {
                KLOG_ERR(boost::format("Downloaded file size %1% is larger than expected %2%") % fileSize % limit);
                throw std::runtime_error("File size is larger than expected");
            }
        } else {
            KLOG_DBG("Skipping file size validation because content length is 0 or missing");
        }
        KLOG_DBG(boost::format("Download success, %1% bytes received") % received);
        return message;
    }

    /// Runs the context on this thread until the pending phase ends; throws timed_out after `limit`.
    void RunWithTimeout(asio::io_context& context, std::chrono::milliseconds limit) {
        context.restart();
        context.run_for(limit);
        if (!context.stopped()) {
            KLOG_ERR("Http operation timeout");
            Self().Abandon();
            context.run();
            throw boost::system::system_error(asio::error::timed_out);
        }
    }

    /// Logs every response header field at level 5.
    template <typename Parser>
    static void PrintHeaders(const Parser& parser) {
        std::ostringstream lines;
        for (const auto& field : parser.get()) lines << field.name_string() << ": " << field.value() << "\n";
        KLOG_DBG("Headers:\n " + lines.str());
    }

    /// Throws the error of the phase just run, after "Http operation error".
    static void ValidateErrorCode(const beast::error_code& error) {
        if (!error) return;
        KLOG_ERR("Http operation error");
        throw boost::system::system_error(error);
    }

    /// Throws unless the status is 200.
    template <typename Parser>
    static void EnsureOkStatusCode(const Parser& parser) {
        if (parser.get().result_int() != 200) throw std::runtime_error("no 200 HTTP status code");
    }

    /// Closes the connection; standard exceptions are logged, never passed on.
    void TryClose() {
        try {
            Self().Close();
        } catch (const std::exception& error) {
            KLOG_DBG(boost::format("Error closing socket %1%") % error.what());
        }
    }

    /// Content-Length, or the Content-Disposition "size=" when the length is missing or 0.
    template <typename Parser>
    static std::optional<std::uint64_t> GetContentLength(const Parser& parser) {
        std::optional<std::uint64_t> length;
        if (const auto parsed = parser.content_length()) length = *parsed;
        const auto& message = parser.get();
        if ((!length || *length == 0) && message.find(http::field::content_disposition) != message.end()) {
            const auto value = message[http::field::content_disposition];
            return HttpContentDispositionProcessor::GetFileSize(std::string_view(value.data(), value.size()));
        }
        return length;
    }

protected:
    T& Self() { return static_cast<T&>(*this); }

    /// The request line and fields: Host (no port), User-Agent, then the caller's fields.
    http::request<http::empty_body> BuildRequest(http::verb verb, const std::string& target,
                                                 const HttpHeaders& headers) const {
        http::request<http::empty_body> request{verb, target, 11};
        request.set(http::field::host, _host);
        request.set(http::field::user_agent, HTTP_USER_AGENT);
        for (const auto& [name, value] : headers) request.set(name, value);
        request.prepare_payload();
        return request;
    }

    /// Resolves host and port, blocking; a refused destination throws before any lookup.
    asio::ip::tcp::resolver::results_type Resolve() {
        GuardDestination(_host);
        KLOG_DET(boost::format("Resolving %1%:%2%") % _host % _port);
        asio::ip::tcp::resolver resolver(_context);
        return resolver.resolve(_host, _port);
    }

    /// Connects the socket to the endpoints in order: one phase.
    void Connect(asio::ip::tcp::socket& socket, const asio::ip::tcp::resolver::results_type& endpoints) {
        beast::error_code error;
        asio::async_connect(socket, endpoints,
                            [&error](const beast::error_code& ec, const asio::ip::tcp::endpoint&) { error = ec; });
        RunWithTimeout(_context, _phaseLimit);
        ValidateErrorCode(error);
    }

    /// Writes the request: one phase.
    template <typename Stream>
    void Write(Stream& stream, http::request<http::empty_body>& request) {
        beast::error_code error;
        http::async_write(stream, request, [&error](const beast::error_code& ec, std::size_t) { error = ec; });
        RunWithTimeout(_context, _phaseLimit);
        ValidateErrorCode(error);
    }

    std::string _host;
    std::string _port;
    std::chrono::milliseconds _phaseLimit;
    asio::io_context _context;
    beast::flat_buffer _buffer;
    http::response_parser<http::file_body> _fileParser;
    std::function<std::size_t(std::uint64_t, beast::string_view, beast::error_code&)> _chunkBody;
};

}  // namespace Korvel::Common::IO::HTTP
