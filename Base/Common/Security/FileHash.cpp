#include "Base/Common/Security/FileHash.h"

#include "Base/Common/Util/Logger.h"

#include <openssl/evp.h>

namespace Korvel::Common {

FileHash::FileHash(std::filesystem::path file, Type type) : _file(std::move(file)), _type(type) {}

FileHash::~FileHash() {
    if (_handle != nullptr) std::fclose(_handle);
}

std::unique_ptr<std::string> FileHash::Get() {
    if (_handle != nullptr) {
        std::fclose(_handle);
        _handle = nullptr;
    }
    if (std::filesystem::exists(_file) && !std::filesystem::is_directory(_file))
        _handle = std::fopen(_file.c_str(), "rb");
    if (_handle == nullptr) {
        KLOG_ERR("Unable to open file in hash calculation");
        return nullptr;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return nullptr;
    unsigned char block[1024];
    size_t count = 0;
    while ((count = std::fread(block, 1, sizeof block, _handle)) > 0)
        if (EVP_DigestUpdate(context.get(), block, count) != 1) return nullptr;
    if (std::ferror(_handle)) {
        KLOG_ERR("Unable to read file in hash calculation");
        return nullptr;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return nullptr;
    static constexpr char HEX[] = "0123456789abcdef";
    auto text = std::make_unique<std::string>();
    for (unsigned int i = 0; i < length; ++i) {
        *text += HEX[digest[i] >> 4];
        *text += HEX[digest[i] & 15];
    }
    return text;
}

}  // namespace Korvel::Common
