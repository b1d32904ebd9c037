#pragma once

#include "Base/Common/DataAccess/JSON.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <string>

namespace Korvel::Common {

/// The system (SMBIOS structure type 1), part of a setup record; its fields sit flat in the setup's JSON object.
class SmbSystemInfo {
public:
    /// Used while the chassis is collected; never written, read or compared.
    std::string family;
    std::string manufacturer;
    /// Product (marketing model) name.
    std::string product;
    std::string sku;
    std::string serial;
    /// System version (the operating-system version where there is no SMBIOS table).
    std::string version;
    /// System UUID text; the identity of the setup record.
    wxString id;

    SmbSystemInfo() = default;
    /// Reads the part's keys from the setup record's own tree; never fails.
    explicit SmbSystemInfo(const boost::property_tree::ptree& setupTree);

    /// Sets the part's members in the setup record's JSON object.
    void WriteInto(json::JSON& setupObject) const;

    bool operator==(const SmbSystemInfo& other) const;
};

}  // namespace Korvel::Common
