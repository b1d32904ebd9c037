#include "Base/Common/Platform/CipherKeyMaterial.h"

#include <openssl/crypto.h>

namespace Korvel::Common::Platform {

namespace {

void Cleanse(std::vector<unsigned char>& bytes) {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

}  // namespace

CipherKeyMaterial::~CipherKeyMaterial() { Wipe(); }

CipherKeyMaterial& CipherKeyMaterial::operator=(const CipherKeyMaterial& other) {
    if (this != &other) {
        Wipe();
        _password = other._password;
        _salt = other._salt;
    }
    return *this;
}

CipherKeyMaterial::CipherKeyMaterial(CipherKeyMaterial&& other) noexcept
    : _password(std::move(other._password)), _salt(std::move(other._salt)) {}

CipherKeyMaterial& CipherKeyMaterial::operator=(CipherKeyMaterial&& other) noexcept {
    if (this != &other) {
        Wipe();
        _password = std::move(other._password);
        _salt = std::move(other._salt);
    }
    return *this;
}

void CipherKeyMaterial::Wipe() {
    Cleanse(_password);
    Cleanse(_salt);
}

std::optional<CipherKeyMaterial> CipherKeyMaterial::FromBytes(std::string_view bytes) {
    if (bytes.size() != PASSWORD_LENGTH + SALT_LENGTH) return std::nullopt;
    for (std::size_t i = PASSWORD_LENGTH; i < bytes.size(); ++i)
        if (bytes[i] < 'A' || bytes[i] > 'Z') return std::nullopt;
    CipherKeyMaterial material;
    material._password.assign(bytes.begin(), bytes.begin() + PASSWORD_LENGTH);
    material._salt.assign(bytes.begin() + PASSWORD_LENGTH, bytes.end());
    return material;
}

}  // namespace Korvel::Common::Platform
