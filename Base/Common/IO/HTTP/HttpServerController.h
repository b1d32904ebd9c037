#pragma once

#include "Base/Common/IO/HTTP/HttpServerTypes.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Korvel::Common::IO::HTTP {

/// Embedded HTTP/1.1 server: one request per connection, handlers chosen by method and path pattern,
/// optionally TLS with a key and certificate made anew at every construction.
class HttpServerController {
public:
    /// Longest life of a connection.
    static constexpr std::chrono::milliseconds DEFAULT_CONNECTION_DEADLINE{60000};

    /// Default of the private-key password setting. The key is written unencrypted, so the TLS
    /// library never asks for it; it guards nothing on disk.
    static constexpr const char* DEFAULT_KEY_PASSWORD = "Tmwk7bXsdhaGQ2uY";

    /// Binds and listens at once (127.0.0.1 when localOnly, else every address); throws on failure.
    /// `keyPassword` is what the TLS password callback returns. A secure server makes its key and
    /// certificate anew in `certificateFiles`, by default "key.pem" and "cert.pem" beside the executable.
    HttpServerController(std::uint16_t port, bool secure, bool localOnly = false, std::uint8_t concurrencyHint = 1,
                         std::uint8_t threadCount = 2,
                         std::chrono::milliseconds connectionDeadline = DEFAULT_CONNECTION_DEADLINE,
                         std::string keyPassword = DEFAULT_KEY_PASSWORD,
                         std::optional<ServerCertificateFiles> certificateFiles = std::nullopt);
    /// Stops the server.
    ~HttpServerController();
    HttpServerController(const HttpServerController&) = delete;
    HttpServerController& operator=(const HttpServerController&) = delete;

    /// Stores the handler of a method and pattern; call before RunAsync.
    void RegisterHandler(boost::beast::http::verb verb, const std::string& pathPattern, RouteHandler handler);
    /// Starts accepting and the server threads.
    void RunAsync();
    /// Stops the context and joins the server threads; call from another thread.
    void Stop();
    /// Closes the listener, lets the connections in progress end (their handlers run and their answers
    /// are written) for at most `limit` on the platform clock, then Stop; call from another thread.
    void StopAfterAnswers(std::chrono::milliseconds limit);
    /// The port the server listens on (the chosen one when constructed with 0).
    std::uint16_t Port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Korvel::Common::IO::HTTP
