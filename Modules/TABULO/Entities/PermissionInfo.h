#pragma once

#include "Base/Common/DataAccess/JSON.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

namespace Korvel::Tabulo {

/// One access entry of a shared folder (element of its "permissions").
class PermissionInfo {
public:
    wxString user;
    wxString type;
    wxString access;

    PermissionInfo() = default;
    /// Reads "user", "type" and "access" (empty when missing).
    explicit PermissionInfo(const boost::property_tree::ptree& tree);

    /// {"access", "type", "user"}.
    json::JSON ToJson() const;

    bool operator==(const PermissionInfo& other) const;
    bool operator!=(const PermissionInfo& other) const { return !(*this == other); }
};

}  // namespace Korvel::Tabulo
