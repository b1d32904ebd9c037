#pragma once

#include "Base/Common/DataAccess/JSON.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <string>

namespace Korvel::Common {

/// The chassis (SMBIOS structure type 3), part of a setup record; its fields sit flat in the setup's JSON object.
class SmbChassisInfo {
public:
    /// The chassis has a lock.
    bool locked = false;
    /// Asset tag.
    wxString tag;
    std::string manufacturer;
    /// Security-status text.
    wxString security;
    /// Written to JSON, but neither read back nor compared.
    wxString serial;
    wxString version;
    /// Chassis-type text.
    std::string type;

    SmbChassisInfo() = default;
    /// Reads the part's keys from the setup record's own tree; never fails.
    explicit SmbChassisInfo(const boost::property_tree::ptree& setupTree);

    /// Sets the part's members in the setup record's JSON object.
    void WriteInto(json::JSON& setupObject) const;

    bool operator==(const SmbChassisInfo& other) const;
};

}  // namespace Korvel::Common
