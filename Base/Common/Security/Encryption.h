#pragma once

#include "Base/Common/Security/SymmetricAlgorithm.h"

#include <wx/buffer.h>
#include <wx/stream.h>
#include <wx/string.h>

#include <memory>

namespace Korvel::Common {

/// The agent cipher: AES-256-CBC with PKCS#7 padding, key and IV derived by PBKDF2-HMAC-SHA1
/// (1000 iterations) from the cipher material setting. Encrypted data is the bare cipher text.
class Encryption {
public:
    static constexpr int ITERATIONS = 1000;

    /// A new agent cipher, not yet initialised; null (after an ERR line) when the key material is
    /// not available or the derivation fails.
    static std::shared_ptr<SymmetricAlgorithm> CreateCipher();

    /// Encrypts the source file into the target (created or truncated). False, with no target
    /// left behind, when the source cannot be read, the key material is missing or a step fails.
    static bool EncryptFile(const wxString& source, const wxString& target);
    /// Decrypts the source file into the target. False, with no target left behind, on any
    /// failure (bad padding included).
    static bool DecryptFile(const wxString& source, const wxString& target);
    /// Encrypts the input bytes; the output holds exactly the cipher text, or nothing on failure.
    static bool EncryptBytes(const wxMemoryBuffer& input, wxMemoryBuffer& output);
    /// Decrypts the input bytes; the output holds exactly the plain text, or nothing on failure.
    static bool DecryptBytes(const wxMemoryBuffer& input, wxMemoryBuffer& output);
};

/// A new file (created or truncated) that receives the agent cipher text of what is written to
/// the stream; Close() writes the last block. Null when no cipher can be made.
std::unique_ptr<wxOutputStream> FileOutput(const wxString& file);

/// Base64-decodes and deciphers a password sent by the server; empty text (after an ERR line
/// without the value) when it does not decipher or is not UTF-8.
std::string DecipherPassword(std::string text);
/// The same for a wide text (converted to UTF-8 first).
std::string DecipherPassword(const wxString& text);

}  // namespace Korvel::Common
