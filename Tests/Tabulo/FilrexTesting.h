#pragma once

#include "Modules/TABULO/FILREX/Data/FilrexBuffer.h"
#include "Modules/TABULO/FILREX/Data/FilrexFileInfo.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// One file of a scan as the walk would record it.
struct FoundFile {
    std::string path;  ///< full path; folder up to the last "/", extension from the last "."
    std::int64_t lastModification = 1000;
    std::int64_t size = 1;
    std::string productName = {};
    std::string version = {};
    std::string fileDescription = {};
    std::string company = {};
    std::string fileVersion = {};
    bool executable = false;
};

/// A buffer holding the files, the extensions given first (in that order, the later id wins).
inline Korvel::Tabulo::V2::FilrexBuffer BufferOf(const std::vector<FoundFile>& files,
                                                 const std::vector<std::string>& extensions = {"TXT"}) {
    Korvel::Tabulo::V2::FilrexBuffer buffer(files.size());
    for (const auto& extension : extensions) buffer.AddExtension(extension);
    for (const auto& found : files) {
        const auto slash = found.path.rfind('/');
        const auto dot = found.path.rfind('.');
        Korvel::Tabulo::V2::FilrexFileInfo record;
        record.absolutePath = found.path;
        record.fileName = found.path.substr(slash + 1, dot - slash - 1);
        record.pathId = buffer.AddParentPath(found.path.substr(0, slash));
        std::string extension = found.path.substr(dot + 1);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        record.extensionId = buffer.GetIdExtension(extension);
        record.lastModification = found.lastModification;
        record.size = found.size;
        record.productName = found.productName;
        record.version = found.version;
        record.fileDescription = found.fileDescription;
        record.company = found.company;
        record.companyId = buffer.AddCompanyName(found.company);
        record.fileVersion = found.fileVersion;
        record.executable = found.executable;
        buffer.Insert(record);
    }
    return buffer;
}

}  // namespace Korvel::Testing
