#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>

namespace Korvel::Tabulo {

/// One display (element of "displays"); identified by its model.
class MonitorInfo : public Korvel::Common::ISerializerJson {
public:
    /// Three-letter manufacturer code.
    wxString manufacturer;
    /// Manufacturer code followed by the product code.
    wxString model;
    wxString name;
    wxString serial;
    /// Date of manufacture in seconds since 1970-01-01 UTC (milliseconds in the document).
    std::int64_t date = 0;
    /// EDID version and revision, such as "1.3".
    wxString revision;

    MonitorInfo() = default;
    /// Reads the stored element; "date" from milliseconds, 0 when it is not a whole number.
    explicit MonitorInfo(const boost::property_tree::ptree& tree);

    /// The six members, "date" in milliseconds.
    operator json::JSON() const override;

    bool operator==(const MonitorInfo& other) const;
    bool operator!=(const MonitorInfo& other) const { return !(*this == other); }
    bool HasSameKey(const MonitorInfo& other) const { return model == other.model; }
};

}  // namespace Korvel::Tabulo
