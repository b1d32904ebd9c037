#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

namespace Korvel::Tabulo {

/// One USB device (element of "drivers"); identified by its location identifier.
class HardwareInfo : public Korvel::Common::ISerializerJson {
public:
    /// Location identifier.
    wxString pnpDeviceId;
    wxString type;
    wxString name;
    wxString manufacturer;
    wxString state;
    wxString driverError;

    HardwareInfo() = default;
    /// Reads the stored element (texts as UTF-8, 8-bit when not; empty when missing); never fails.
    explicit HardwareInfo(const boost::property_tree::ptree& tree);

    /// {"driverError", "manufacturer", "name", "pnpDeviceId", "state", "type"}.
    operator json::JSON() const override;

    bool operator==(const HardwareInfo& other) const;
    bool operator!=(const HardwareInfo& other) const { return !(*this == other); }
    bool HasSameKey(const HardwareInfo& other) const { return pnpDeviceId == other.pnpDeviceId; }
};

}  // namespace Korvel::Tabulo
