#pragma once

#include "Base/Common/Entities/IRestResponse.h"

#include <wx/string.h>

#include <cstdint>

namespace Korvel::Common {

/// The server's answer to a process message.
class ProcessMessageResponse : public IRestResponse {
public:
    /// 0: the server accepted the message; anything else (4294967295 when absent): not accepted.
    std::uint32_t result = 0;
    /// The reply payload, decoded from Base64.
    wxString message;

    /// Reads "result" and "message" (Base64; UTF-8, else one character per byte).
    ProcessMessageResponse& operator=(const boost::property_tree::ptree& tree) override;
};

}  // namespace Korvel::Common
