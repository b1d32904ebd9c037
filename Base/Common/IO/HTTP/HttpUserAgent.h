#pragma once

namespace Korvel::Common::IO::HTTP {

/// The User-Agent text every client of the agent sends.
inline constexpr const char* HTTP_USER_AGENT = "Boost.Beast/330";
/// The cipher list of every TLS context of the agent.
inline constexpr const char* TLS_CIPHER_LIST =
    "ECDHE+AESGCM:ECDHE+CHACHA20:DHE+AESGCM:DHE+CHACHA20:!aNULL:!MD5:!DSS:!CBC";

}  // namespace Korvel::Common::IO::HTTP
