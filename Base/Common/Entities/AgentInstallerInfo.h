#pragma once

#include "Base/Common/Entities/IRestResponse.h"

#include <wx/datetime.h>

#include <cstdint>
#include <optional>
#include <string>

namespace Korvel::Common {

/// The agent installer on offer.
class AgentInstallerInfo : public IRestResponse {
public:
    std::string path;
    std::string version;
    /// -1 when the reply has none.
    std::int64_t id = 0;
    std::string fileName;
    /// Status code of the agent-update server's answer (set by the server communication).
    std::uint16_t httpStatus = 0;
    wxDateTime modificationDate;
    /// SHA-256 of the installer (64 hexadecimal digits, lower case) when the server gives one.
    std::optional<std::string> sha256;

    /// Reads "path", "version", "id", "fileName", "modificationDate" and "sha256" (kept only when it
    /// is 64 hexadecimal digits).
    AgentInstallerInfo& operator=(const boost::property_tree::ptree& tree) override;

    /// The first 19 characters as "YYYY-MM-DDTHH:MM:SS" in local time (the rest is ignored);
    /// invalid for a shorter text or one that does not parse.
    static wxDateTime ParseModificationDate(const std::string& text);
};

}  // namespace Korvel::Common
