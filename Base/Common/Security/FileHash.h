#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace Korvel::Common {

/// MD5 digest of a file's content.
class FileHash {
public:
    /// Stored only; every type gives MD5. Callers pass MD5.
    enum Type { MD5 = 0 };

    FileHash(std::filesystem::path file, Type type);
    virtual ~FileHash();
    FileHash(const FileHash&) = delete;
    FileHash& operator=(const FileHash&) = delete;

    /// 32 lower-case hexadecimal digits; null (after an ERR line) when the file cannot be read.
    std::unique_ptr<std::string> Get();

private:
    std::filesystem::path _file;
    std::FILE* _handle = nullptr;
    Type _type;
};

}  // namespace Korvel::Common
