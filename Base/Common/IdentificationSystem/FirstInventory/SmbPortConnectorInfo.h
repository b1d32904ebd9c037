#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

namespace Korvel::Common {

/// One external port (SMBIOS structure type 8); identified by its external designator.
class SmbPortConnectorInfo final : public ISerializerJson {
public:
    /// External reference designator (the port's external name).
    wxString erd;
    /// Internal reference designator.
    wxString name;
    /// Port-type text.
    wxString type;

    SmbPortConnectorInfo() = default;
    /// Reads one stored port object; never fails.
    explicit SmbPortConnectorInfo(const boost::property_tree::ptree& tree);

    /// {"erd", "name", "type"}.
    operator json::JSON() const override;

    bool operator==(const SmbPortConnectorInfo& other) const;
    bool operator!=(const SmbPortConnectorInfo& other) const { return !(*this == other); }
    /// Same port: equal external designators.
    bool HasSameKey(const SmbPortConnectorInfo& other) const { return erd == other.erd; }
};

}  // namespace Korvel::Common
