#pragma once

#include <cstdint>
#include <string>

namespace Korvel::Tabulo::V2 {

/// One harvested file: ids into the buffer's maps plus what the walk read. A plain value.
struct FilrexFileInfo {
    std::uint32_t pathId = 0;           ///< parent folder in the folder map
    std::uint32_t extensionId = 0;      ///< upper-case extension (no ".") in the extension map
    std::uint32_t companyId = 0;        ///< company in the company map; 0 is the empty company
    std::int64_t lastModification = 0;  ///< milliseconds since the Unix epoch; -1 when unreadable
    std::int64_t size = 0;              ///< bytes; 0 when unreadable or not a regular file
    bool executable = false;
    std::string fileName;      ///< the stem
    std::string absolutePath;  ///< the full path
    std::string productName;
    std::string version;
    std::string fileVersion;
    std::string company;
    std::string fileDescription;
};

/// One file as the store lists it: the folder, extension and company texts joined in.
struct FilrexFileRow {
    std::int32_t fileState = 0;
    std::string path = {};
    std::string fileName = {};
    std::string extension = {};
    std::int64_t size = 0;
    std::int64_t lastModification = 0;
    std::string productName = {};
    std::string version = {};
    std::string fileDescription = {};
    std::string company = {};
    std::int32_t isExecutable = 0;
    std::string fileVersion = {};
};

}  // namespace Korvel::Tabulo::V2
