#pragma once

#include "Base/Common/Entities/IRestRequest.h"

#include <string>

namespace Korvel::Common {

/// Describes a file uploaded to the server.
class UploadFileRequest : public IRestRequest {
public:
    std::string name;
    std::string fileType = "Inventory";
    bool forwarded = false;

    /// "name", "fileType", "forwarded" ("true"/"false").
    operator boost::property_tree::ptree() const override;
};

}  // namespace Korvel::Common
