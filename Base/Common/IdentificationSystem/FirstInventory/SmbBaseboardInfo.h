#pragma once

#include "Base/Common/DataAccess/JSON.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <string>

namespace Korvel::Common {

/// The baseboard (SMBIOS structure type 2), part of a setup record; its fields sit flat in the setup's JSON object.
class SmbBaseboardInfo {
public:
    std::string manufacturer;
    /// Product name (model).
    std::string product;
    std::string version;
    std::string serial;
    /// Asset tag.
    std::string tag;

    SmbBaseboardInfo() = default;
    /// Reads the part's keys from the setup record's own tree; never fails.
    explicit SmbBaseboardInfo(const boost::property_tree::ptree& setupTree);

    /// Sets the part's members in the setup record's JSON object.
    void WriteInto(json::JSON& setupObject) const;

    bool operator==(const SmbBaseboardInfo& other) const;
};

}  // namespace Korvel::Common
