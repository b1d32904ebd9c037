#include "Base/Common/Security/SymmetricAlgorithm.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace Korvel::Common {

namespace {
constexpr int DERIVED_LENGTH = 80;
}

SymmetricAlgorithm::SymmetricAlgorithm(const EVP_CIPHER* cipher) : _cipher(cipher), _context(EVP_CIPHER_CTX_new()) {
    if (_context == nullptr) throw std::bad_alloc();
    EVP_CipherInit_ex(_context, _cipher, nullptr, nullptr, nullptr, 1);
}

SymmetricAlgorithm::~SymmetricAlgorithm() {
    OPENSSL_cleanse(_key, sizeof _key);
    OPENSSL_cleanse(_iv, sizeof _iv);
    EVP_CIPHER_CTX_free(_context);
}

bool SymmetricAlgorithm::PasswordDeriveBytes(const unsigned char* password, int passwordLength,
                                             const unsigned char* salt, int saltLength, int iterations) {
    unsigned char derived[DERIVED_LENGTH] = {};
    const bool ok = PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(password), passwordLength, salt, saltLength,
                                           iterations, DERIVED_LENGTH, derived) == 1;
    if (ok) {
        const int keyLength = std::clamp(KeyLength(), 0, KEY_BUFFER_SIZE);
        const int ivLength = std::clamp(IVLength(), 0, std::min(IV_BUFFER_SIZE, DERIVED_LENGTH - keyLength));
        std::memcpy(_key, derived, static_cast<std::size_t>(keyLength));
        std::memcpy(_iv, derived + keyLength, static_cast<std::size_t>(ivLength));
    }
    OPENSSL_cleanse(derived, sizeof derived);
    return ok;
}

bool SymmetricAlgorithm::Initialize(Mode mode, bool noPadding) {
    if (EVP_CipherInit_ex(_context, _cipher, nullptr, _key, _iv, mode == Encrypt ? 1 : 0) != 1) return false;
    return EVP_CIPHER_CTX_set_padding(_context, noPadding ? 0 : 1) == 1;
}

bool SymmetricAlgorithm::Process(const unsigned char* input, int inputLength, unsigned char* output,
                                 int& outputLength) {
    return EVP_CipherUpdate(_context, output, &outputLength, input, inputLength) == 1;
}

bool SymmetricAlgorithm::Finalize(unsigned char* output, int& outputLength) {
    return EVP_CipherFinal_ex(_context, output, &outputLength) == 1;
}

int SymmetricAlgorithm::KeyLength() const { return EVP_CIPHER_CTX_get_key_length(_context); }
int SymmetricAlgorithm::IVLength() const { return EVP_CIPHER_CTX_get_iv_length(_context); }
int SymmetricAlgorithm::BlockSize() const { return EVP_CIPHER_CTX_get_block_size(_context); }

void SymmetricAlgorithm::Key(const unsigned char* key, int length) {
    std::memcpy(_key, key, static_cast<std::size_t>(std::clamp(length, 0, KEY_BUFFER_SIZE)));
}

void SymmetricAlgorithm::IV(const unsigned char* iv, int length) {
    std::memcpy(_iv, iv, static_cast<std::size_t>(std::clamp(length, 0, IV_BUFFER_SIZE)));
}

bool SymmetricAlgorithm::GenerateKey() {
    unsigned char fresh[KEY_BUFFER_SIZE];
    const bool ok = RAND_bytes(fresh, sizeof fresh) == 1;
    if (ok) std::memcpy(_key, fresh, sizeof fresh);
    OPENSSL_cleanse(fresh, sizeof fresh);
    return ok;
}

bool SymmetricAlgorithm::GenerateIV() {
    unsigned char fresh[IV_BUFFER_SIZE];
    const bool ok = RAND_bytes(fresh, sizeof fresh) == 1;
    if (ok) std::memcpy(_iv, fresh, sizeof fresh);
    return ok;
}

}  // namespace Korvel::Common
