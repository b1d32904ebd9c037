#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel::Common {

/// The scheme that selects TLS and port 443 by default.
extern const std::string DEFAULT_HTTPS_PROTOCOL;

/// A URL split into scheme, authority, path, query and fragment, with the port to connect to and
/// whether to use TLS. Parsed once at construction; immutable afterwards.
class URIHandler {
public:
    /// The parts of the authority.
    struct authority {
        std::string userInfo;
        std::string host;
        std::string port;
    };

    /// Parses `url`; never throws.
    explicit URIHandler(std::string url);

    std::string GetScheme() const { return _scheme; }
    std::string GetAuthority() const { return _authorityText; }
    std::string GetUserInfo() const { return _authority.userInfo; }
    /// The host as written; an IPv6 address keeps its brackets.
    std::string GetHost() const { return _authority.host; }
    /// The port digits as parsed, or empty.
    std::string GetPort() const { return _authority.port; }
    std::string GetPath() const { return _path; }
    std::string GetQuery() const { return _query; }
    std::string GetFragment() const { return _fragment; }
    /// True when the authority held a port separator.
    bool HasPort() const { return _hasPort; }
    bool IsValidUri() const { return _valid; }
    /// The written port when usable, else 443 for "https", else 80; 0 for an empty URL.
    std::uint16_t GetDefaultPort() const { return _defaultPort; }
    /// True when the effective port is 443 or the scheme is "https".
    bool IsSSL() const { return _isSSL; }

    /// Removes every "[" and "]" from `text`.
    static void RemoveBrackets(std::string& text);
    /// Every dot-separated piece consists of decimal digits.
    static bool ValidIPv4(const std::string& text);
    /// At most 8 colon-separated hexets, each valid.
    static bool ValidIPv6(const std::string& text);
    /// The text is a lower-case hexadecimal number without leading zeros that fits 31 bits.
    static bool IsValidHexet(const std::string& text);
    /// Any registered name is accepted.
    static bool ValidRegName(const std::string& text);
    /// The address inside the brackets, without a zone index.
    static std::string CropIPv6(const std::string& text);

private:
    void ParseURI(const std::string& url);
    void ParseAuth(const std::string& authorityText);
    void ParsePort(const std::string& text, const unsigned int& position);
    void ParseUserInfo();
    void ParsePath();

    std::string _url;
    std::string _scheme;
    std::string _authorityText;
    authority _authority;
    std::string _path;
    std::string _query;
    std::string _fragment;
    bool _hasPort = false;
    bool _valid = false;
    bool _isSSL = false;
    std::uint16_t _defaultPort = 0;
};

}  // namespace Korvel::Common
