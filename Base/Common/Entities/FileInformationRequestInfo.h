#pragma once

#include "Base/Common/Entities/IRestRequest.h"

#include <cstdint>

namespace Korvel::Common {

/// Asks whether the server has a file (by download type and id).
class FileInformationRequestInfo : public IRestRequest {
public:
    /// A DownloadFileType value; -1 for none.
    std::int32_t type = -1;
    std::int64_t id = -1;

    /// "type", then "id".
    operator boost::property_tree::ptree() const override;
};

}  // namespace Korvel::Common
