#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

namespace Korvel::Tabulo {

/// One keyboard (element of "keyboard"); identified by its product identifier.
class KeyboardInfo : public Korvel::Common::ISerializerJson {
public:
    /// Product identifier.
    wxString pnpDeviceId;
    /// Connection: "USB" or "Bluetooth".
    wxString type;
    /// The selected layout name.
    wxString language;
    wxString country;
    /// The selected layout name.
    wxString layout;
    /// USB vendor identifier or Bluetooth address.
    wxString description;
    wxString manufacturer;

    KeyboardInfo() = default;
    /// Reads the stored element (texts as UTF-8, 8-bit when not; empty when missing); never fails.
    explicit KeyboardInfo(const boost::property_tree::ptree& tree);

    /// {"country", "description", "language", "layout", "manufacturer", "pnpDeviceId", "type"}.
    operator json::JSON() const override;

    bool operator==(const KeyboardInfo& other) const;
    bool operator!=(const KeyboardInfo& other) const { return !(*this == other); }
    bool HasSameKey(const KeyboardInfo& other) const { return pnpDeviceId == other.pnpDeviceId; }
};

}  // namespace Korvel::Tabulo
