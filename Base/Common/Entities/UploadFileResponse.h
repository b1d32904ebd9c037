#pragma once

#include "Base/Common/Entities/IRestResponse.h"

#include <cstdint>

namespace Korvel::Common {

/// The server's answer to an upload.
class UploadFileResponse : public IRestResponse {
public:
    /// Bytes the server received.
    std::uint64_t size = 0;

    /// Reads "size" (0 when absent or not a number).
    UploadFileResponse& operator=(const boost::property_tree::ptree& tree) override;
};

}  // namespace Korvel::Common
