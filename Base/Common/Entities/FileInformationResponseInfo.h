#pragma once

#include "Base/Common/Entities/IRestResponse.h"

#include <wx/datetime.h>

#include <cstdint>
#include <optional>
#include <string>

namespace Korvel::Common {

/// The server's information about a file.
class FileInformationResponseInfo : public IRestResponse {
public:
    bool available = false;
    bool notFound = true;
    /// Invalid until read; the epoch when the reply has no "lastModified".
    wxDateTime lastModified;
    /// Bytes.
    std::uint64_t length = 0;
    std::string name;
    /// SHA-256 of the file (64 hexadecimal digits, lower case) when the server gives one.
    std::optional<std::string> sha256;

    /// Reads "available", "notFound", "lastModified" (Unix seconds), "length", "name" and "sha256"
    /// (kept only when it is 64 hexadecimal digits).
    FileInformationResponseInfo& operator=(const boost::property_tree::ptree& tree) override;
};

}  // namespace Korvel::Common
