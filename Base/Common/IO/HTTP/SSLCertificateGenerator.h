#pragma once

#include <string>

namespace Korvel::Common::IO::HTTP {

/// Key file, certificate file and Diffie-Hellman file names of the local secure server.
inline constexpr const char* PRIVATE_SSL_FILE = "key.pem";
inline constexpr const char* CERTIFICATE_SSL_FILE = "cert.pem";
inline constexpr const char* DH_CERTIFICATE_FILE = "dh2048.pem";

/// Makes the local server's RSA key and self-signed certificate (localhost, host name, 127.0.0.1).
class SSLCertificateGenerator {
public:
    /// Writes a new key (mode 0600, unencrypted PKCS#8 PEM) and certificate unless both files exist.
    /// A host name that cannot be read throws boost::system::system_error and writes neither file.
    void Generate(const std::string& keyPath, const std::string& certificatePath);
    /// Writes 2048-bit Diffie-Hellman parameters (generator 5) unless the file exists.
    void GenerateDHFile(const std::string& path);
};

}  // namespace Korvel::Common::IO::HTTP
