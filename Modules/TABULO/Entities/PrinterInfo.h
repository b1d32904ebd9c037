#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

namespace Korvel::Tabulo {

/// One print queue (element of "printer"); identified by its queue name.
class PrinterInfo : public Korvel::Common::ISerializerJson {
public:
    /// Queue name.
    wxString name;
    wxString description;
    /// The queue's device URI.
    wxString port;
    /// Driver file name.
    wxString driverName;
    wxString manufacturer;

    PrinterInfo() = default;
    /// Reads the stored element (texts as UTF-8, 8-bit when not; empty when missing); never fails.
    explicit PrinterInfo(const boost::property_tree::ptree& tree);

    /// {"description", "driverName", "manufacturer", "name", "port"}.
    operator json::JSON() const override;

    bool operator==(const PrinterInfo& other) const;
    bool operator!=(const PrinterInfo& other) const { return !(*this == other); }
    bool HasSameKey(const PrinterInfo& other) const { return name == other.name; }
};

}  // namespace Korvel::Tabulo
