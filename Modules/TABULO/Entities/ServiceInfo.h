#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

namespace Korvel::Tabulo {

/// One launchd service (element of "service"); identified by its label.
class ServiceInfo : public Korvel::Common::ISerializerJson {
public:
    /// Service label.
    wxString name;
    wxString displayName;
    /// Program the service runs.
    wxString command;
    /// "Enabled" or "Disabled".
    wxString startupMode;
    /// "Running" or "Stopped".
    wxString state;
    wxString description;

    ServiceInfo() = default;
    /// Reads the stored element (texts as UTF-8, 8-bit when not; empty when missing); never fails.
    explicit ServiceInfo(const boost::property_tree::ptree& tree);

    /// {"command", "description", "displayName", "name", "startupMode", "state"}.
    operator json::JSON() const override;

    bool operator==(const ServiceInfo& other) const;
    bool operator!=(const ServiceInfo& other) const { return !(*this == other); }
    bool HasSameKey(const ServiceInfo& other) const { return name == other.name; }
};

}  // namespace Korvel::Tabulo
