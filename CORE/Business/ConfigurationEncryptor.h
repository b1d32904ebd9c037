#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Korvel::CORE {

/// The stored form of "agent.config": AES-256-CBC without a padding block of the text followed by
/// zero bytes, in whole 16-byte blocks (n + 17 to n + 32 bytes for n bytes of text). Key and IV come
/// from the agent cipher's material (the protected setting, never the code) by PBKDF2-HMAC-SHA1.
/// Without material nothing is produced. Stateless: any thread may use one object.
class ConfigurationEncryptor {
public:
    ConfigurationEncryptor() = default;

    /// The stored form of the text; empty when the cipher cannot be made.
    std::vector<unsigned char> Encrypt(const std::string& text) const;
    /// The decrypted complete blocks (the text and the zero bytes after it); empty when the cipher
    /// cannot be made. Data that is not in the stored form decrypts to unreadable bytes, silently.
    std::string Decrypt(const std::vector<unsigned char>& data) const;
    /// Encrypts the text into the file (replaced atomically, mode 0600); false, with the file
    /// untouched, when there is nothing to write or the write fails.
    bool Encrypt(const std::string& text, const std::filesystem::path& file) const;
    /// Decrypt of the file's bytes; empty when it cannot be read.
    std::string Decrypt(const std::filesystem::path& file) const;
};

}  // namespace Korvel::CORE
