#pragma once

#include <openssl/types.h>

namespace Korvel::Common {

/// A cipher over one OpenSSL context with PBKDF2-HMAC-SHA1 derivation of key and IV. Serves one
/// operation at a time; the key and IV are wiped on destruction.
class SymmetricAlgorithm {
public:
    /// Direction handed to the context.
    enum Mode { Decrypt = 0, Encrypt = 1 };

    static constexpr int KEY_BUFFER_SIZE = 64;
    static constexpr int IV_BUFFER_SIZE = 16;

    /// Selects the cipher (not owned) on a new context, without key or IV.
    explicit SymmetricAlgorithm(const EVP_CIPHER* cipher);
    ~SymmetricAlgorithm();
    SymmetricAlgorithm(const SymmetricAlgorithm&) = delete;
    SymmetricAlgorithm& operator=(const SymmetricAlgorithm&) = delete;

    /// Derives 80 bytes with PBKDF2-HMAC-SHA1: key = the first KeyLength() bytes, IV = the next
    /// IVLength(). False when the derivation fails; key and IV then stay as they were.
    bool PasswordDeriveBytes(const unsigned char* password, int passwordLength, const unsigned char* salt,
                             int saltLength, int iterations);
    /// (Re)starts the context with the current key and IV; `noPadding` switches padding off.
    bool Initialize(Mode mode, bool noPadding);
    /// One update step; `output` must hold inputLength plus one block.
    bool Process(const unsigned char* input, int inputLength, unsigned char* output, int& outputLength);
    /// The final step: last padded block, or the padding check and last plain bytes.
    bool Finalize(unsigned char* output, int& outputLength);

    int KeyLength() const;
    int IVLength() const;
    int BlockSize() const;

    /// The 64-byte key buffer.
    const unsigned char* Key() const { return _key; }
    /// The 16-byte IV buffer.
    const unsigned char* IV() const { return _iv; }
    /// Copies min(length, 64) bytes into the key buffer; effective at the next Initialize.
    void Key(const unsigned char* key, int length);
    /// Copies min(length, 16) bytes into the IV buffer; effective at the next Initialize.
    void IV(const unsigned char* iv, int length);
    /// Fills the key buffer with random bytes; false (buffer unchanged) when the generator fails.
    bool GenerateKey();
    /// Fills the IV buffer with random bytes; false (buffer unchanged) when the generator fails.
    bool GenerateIV();

private:
    const EVP_CIPHER* _cipher;
    unsigned char _key[KEY_BUFFER_SIZE] = {};
    unsigned char _iv[IV_BUFFER_SIZE] = {};
    EVP_CIPHER_CTX* _context;
};

}  // namespace Korvel::Common
