#include "Base/Common/Security/Sha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <vector>

namespace Korvel::Common {

namespace {

// One SHA-256 computation over OpenSSL's EVP interface; a failed step leaves it empty.
class Sha256Context {
public:
    Sha256Context() : _context(EVP_MD_CTX_new()) {
        if (_context && EVP_DigestInit_ex(_context, EVP_sha256(), nullptr) != 1) Drop();
    }
    ~Sha256Context() { Drop(); }
    Sha256Context(const Sha256Context&) = delete;
    Sha256Context& operator=(const Sha256Context&) = delete;

    void Update(const char* data, std::size_t length) {
        if (_context && EVP_DigestUpdate(_context, data, length) != 1) Drop();
    }
    std::string Final() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!_context || EVP_DigestFinal_ex(_context, digest, &length) != 1) return {};
        static const char* const digits = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < length; ++i) {
            text.push_back(digits[digest[i] >> 4]);
            text.push_back(digits[digest[i] & 15]);
        }
        return text;
    }

private:
    void Drop() {
        if (_context) EVP_MD_CTX_free(_context);
        _context = nullptr;
    }
    EVP_MD_CTX* _context;
};

}  // namespace

std::string Sha256OfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    Sha256Context digest;
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.gcount() > 0) digest.Update(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) return {};
    return digest.Final();
}

std::string Sha256OfText(const std::string& text) {
    Sha256Context digest;
    digest.Update(text.data(), text.size());
    return digest.Final();
}

std::optional<std::string> Sha256FromHex(const std::string& text) {
    const bool hex = text.size() == 64 &&
                     std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
    if (!hex) return std::nullopt;
    std::string digest = text;
    std::transform(digest.begin(), digest.end(), digest.begin(), [](unsigned char c) { return std::tolower(c); });
    return digest;
}

}  // namespace Korvel::Common
