#pragma once

#include "Base/Common/Entities/IRestResponse.h"

#include <wx/datetime.h>

#include <cstdint>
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

    /// Reads "available", "notFound", "lastModified" (Unix seconds), "length" and "name".
    FileInformationResponseInfo& operator=(const boost::property_tree::ptree& tree) override;
};

}  // namespace Korvel::Common
