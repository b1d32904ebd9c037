#pragma once

#include "Base/Common/Entities/IRestRequest.h"

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <string>

namespace Korvel::Common {

/// A message to the server's "/processMessage": which product, which action, a text payload and
/// the agent's GUID (set by the sender just before posting).
class ProcessMessageRequest : public IRestRequest {
public:
    std::optional<std::string> guid;
    std::uint32_t actionCode = 0;
    /// Product code of the sender; 0 for the core.
    std::uint32_t applicationCode = 0;
    /// The payload, usually JSON text.
    wxString message;

    /// "actionCode", "applicationCode", "message" (Base64 of the UTF-8 bytes) and, when set, "guid".
    operator boost::property_tree::ptree() const override;
    /// " ActionCode:<n> ApplicationCode:<n> Message:<text>" and " GUID:<guid>" when set.
    operator std::string() const;
};

}  // namespace Korvel::Common
