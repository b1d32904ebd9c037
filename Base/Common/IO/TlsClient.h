#pragma once

#include <string>

namespace boost::asio::ssl {
class context;
}
using SSL = struct ssl_st;

namespace Korvel::Common::IO {

/// The TLS settings of every outgoing connection: the system trust store, or only
/// `trustedCertificate` when one is named (a loopback peer pinning the certificate it wrote); the
/// library's workarounds and nothing more (legacy renegotiation and the no-EMS options stay off);
/// the agent's cipher list (forward-secret AEAD suites only).
void ConfigureClientTls(boost::asio::ssl::context& context, const std::string& trustedCertificate = {});

/// Before a handshake on `session`: the peer must present a certificate that chains to the context's
/// anchors and names `host` (a DNS name or an IP address); a DNS name also goes out as SNI. Throws
/// boost::system::system_error when the session refuses a setting.
void PrepareClientTlsSession(SSL* session, const std::string& host);

}  // namespace Korvel::Common::IO
