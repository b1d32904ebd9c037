#include "Base/Common/Security/FileHash.h"

#include "Base/Common/Security/Md5Digest.h"
#include "Base/Common/Util/Logger.h"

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
    Md5Digest digest;
    char block[1024];
    size_t count = 0;
    while ((count = std::fread(block, 1, sizeof block, _handle)) > 0)
        if (!digest.Update(std::string_view(block, count))) return nullptr;
    if (std::ferror(_handle)) {
        KLOG_ERR("Unable to read file in hash calculation");
        return nullptr;
    }
    auto text = digest.HexDigest();
    return text ? std::make_unique<std::string>(std::move(*text)) : nullptr;
}

}  // namespace Korvel::Common
