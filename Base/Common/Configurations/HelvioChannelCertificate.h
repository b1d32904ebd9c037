#pragma once

#include "Base/Common/IO/HTTP/HttpServerTypes.h"

#include <cstdint>
#include <filesystem>

namespace Korvel::Common::Configurations {

/// The TLS material of the loopback configuration channel, kept beside the channel key setting and
/// touched by no other server: the channel server on a port makes "helvio-channel-<port>-key.pem"
/// (0600) and "helvio-channel-<port>-cert.pem" anew when it starts, and the sender to that port trusts
/// that certificate and nothing else.
class HelvioChannelCertificate {
public:
    /// The key and certificate files of the channel server on `port`.
    static IO::HTTP::ServerCertificateFiles Files(std::uint16_t port);
    /// `certificate` may serve as the sender's trust anchor: a regular file (no link) owned by this
    /// process's user that neither the group nor others may write.
    static bool IsTrustworthy(const std::filesystem::path& certificate);
};

}  // namespace Korvel::Common::Configurations
