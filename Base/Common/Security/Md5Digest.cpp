#include "Base/Common/Security/Md5Digest.h"

#include <openssl/evp.h>

namespace Korvel::Common {

void Md5Digest::ContextFree::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Md5Digest::Md5Digest() : _context(EVP_MD_CTX_new()) {
    _good = _context && EVP_DigestInit_ex(_context.get(), EVP_md5(), nullptr) == 1;
}

Md5Digest::~Md5Digest() = default;

bool Md5Digest::Update(std::string_view bytes) {
    if (_good && !bytes.empty()) _good = EVP_DigestUpdate(_context.get(), bytes.data(), bytes.size()) == 1;
    return _good;
}

std::optional<std::string> Md5Digest::HexDigest() {
    if (!_good) return std::nullopt;
    _good = false;  // EVP contexts cannot go on after the final step
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(_context.get(), digest, &length) != 1) return std::nullopt;
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        text += HEX[digest[i] >> 4];
        text += HEX[digest[i] & 15];
    }
    return text;
}

std::optional<std::string> Md5Digest::Of(std::string_view bytes) {
    Md5Digest digest;
    digest.Update(bytes);
    return digest.HexDigest();
}

}  // namespace Korvel::Common
