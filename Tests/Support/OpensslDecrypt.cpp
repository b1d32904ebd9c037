#include "Tests/Support/OpensslDecrypt.h"

#include "Base/Common/Security/Encryption.h"
#include "Tests/Support/PeerProcess.h"

namespace Korvel::Testing {

namespace {

std::string HexOf(const unsigned char* bytes, int length) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < length; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    return text;
}

// openssl enc with the key and IV of the installed cipher material, in the direction given.
int RunOpensslEnc(const char* direction, const std::filesystem::path& in, const std::filesystem::path& out,
                  std::string* output) {
    const auto cipher = Common::Encryption::CreateCipher();
    if (!cipher) return -1;
    return RunProgram(
        {"/usr/bin/openssl", "enc", direction, "-aes-256-cbc", "-K", HexOf(cipher->Key(), cipher->KeyLength()), "-iv",
         HexOf(cipher->IV(), cipher->IVLength()), "-in", in.string(), "-out", out.string()},
        output);
}

}  // namespace

int DecryptWithOpenssl(const std::filesystem::path& encrypted, const std::filesystem::path& plain,
                       std::string* output) {
    return RunOpensslEnc("-d", encrypted, plain, output);
}

int EncryptWithOpenssl(const std::filesystem::path& plain, const std::filesystem::path& encrypted,
                       std::string* output) {
    return RunOpensslEnc("-e", plain, encrypted, output);
}

}  // namespace Korvel::Testing
