#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>

namespace Korvel::Tabulo {

/// The "agentConfiguration" section: the agent's version and the profile the inventory ran under.
class ConfigurationInfo : public Korvel::Common::ISerializerJson {
public:
    std::int32_t profile = 0;
    wxString agentVersion;

    ConfigurationInfo() = default;
    /// Reads "profileId" (0 when missing or not a 32-bit number) and "agentVersion".
    explicit ConfigurationInfo(const boost::property_tree::ptree& tree);

    /// {"agentVersion", "profileId"}.
    operator json::JSON() const override;

    /// Profile and version equal (exact text).
    bool operator==(const ConfigurationInfo& other) const;
    bool operator!=(const ConfigurationInfo& other) const { return !(*this == other); }
};

}  // namespace Korvel::Tabulo
