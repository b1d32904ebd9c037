#pragma once

#include <cstdint>
#include <string>

namespace Korvel::CORE {

/// A base URL split for the REST client: scheme, host, port, path and whether TLS is used.
/// When the URL does not parse, `url` keeps the text and every other field stays empty.
struct UrlHandler {
    /// Parses at construction; a bad port falls back to the scheme's default after a WRN line.
    explicit UrlHandler(std::string text);

    bool valid = false;
    /// TLS: the port is 443 or the scheme is exactly "https".
    bool secure = false;
    std::string url;
    /// As the URI parser gives it (an IPv6 literal keeps its brackets).
    std::string host;
    /// The written port, else 443 for "https" and 80 otherwise.
    std::uint16_t port = 0;
    std::string scheme;
    /// The path without trailing "/"; may be empty.
    std::string path;
};

}  // namespace Korvel::CORE
