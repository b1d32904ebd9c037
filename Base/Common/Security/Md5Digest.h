#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace Korvel::Common {

/// An MD5 digest fed in pieces (OpenSSL EVP), written as 32 lower-case hexadecimal digits.
/// One object serves one digest; not shared between threads.
class Md5Digest {
public:
    Md5Digest();
    ~Md5Digest();
    Md5Digest(const Md5Digest&) = delete;
    Md5Digest& operator=(const Md5Digest&) = delete;

    /// Adds bytes; false when the digest can no longer be computed.
    bool Update(std::string_view bytes);
    /// The digest of everything added; none when the library failed. Ends the digest.
    std::optional<std::string> HexDigest();

    /// The digest of `bytes` in one call; none only when the library fails.
    static std::optional<std::string> Of(std::string_view bytes);

private:
    struct ContextFree {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, ContextFree> _context;
    bool _good = false;
};

}  // namespace Korvel::Common
