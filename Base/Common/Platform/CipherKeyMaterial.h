#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace Korvel::Common::Platform {

/// The agent cipher's password block and salt. The bytes are wiped when the object goes away;
/// never log or print them.
class CipherKeyMaterial {
public:
    static constexpr std::size_t PASSWORD_LENGTH = 100;
    static constexpr std::size_t SALT_LENGTH = 10;

    CipherKeyMaterial() = default;
    ~CipherKeyMaterial();
    CipherKeyMaterial(const CipherKeyMaterial& other) = default;
    CipherKeyMaterial& operator=(const CipherKeyMaterial& other);
    CipherKeyMaterial(CipherKeyMaterial&& other) noexcept;
    CipherKeyMaterial& operator=(CipherKeyMaterial&& other) noexcept;

    /// Reads the setting's format: the 100-byte password block followed by the 10 upper-case
    /// letters of the salt, nothing else. Empty when the bytes do not have that form.
    static std::optional<CipherKeyMaterial> FromBytes(std::string_view bytes);

    /// The password block (100 bytes; it holds zero bytes, never treat it as text).
    const std::vector<unsigned char>& Password() const { return _password; }
    /// The salt (10 bytes).
    const std::vector<unsigned char>& Salt() const { return _salt; }

private:
    void Wipe();

    std::vector<unsigned char> _password;
    std::vector<unsigned char> _salt;
};

}  // namespace Korvel::Common::Platform
