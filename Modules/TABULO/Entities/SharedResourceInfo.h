#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Modules/TABULO/Entities/PermissionInfo.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <list>

namespace Korvel::Tabulo {

/// One shared folder (element of "sharedResources"); identified by its share name.
class SharedResourceInfo : public Korvel::Common::ISerializerJson {
public:
    wxString name;
    wxString type;
    wxString description;
    /// The shared folder.
    wxString path;
    std::list<PermissionInfo> permissions;

    SharedResourceInfo() = default;
    /// Reads the stored element; throws ptree_bad_path when it has no "permissions" (null is an
    /// empty list).
    explicit SharedResourceInfo(const boost::property_tree::ptree& tree);

    /// The five members; "permissions" null when empty.
    operator json::JSON() const override;

    bool operator==(const SharedResourceInfo& other) const;
    bool operator!=(const SharedResourceInfo& other) const { return !(*this == other); }
    bool HasSameKey(const SharedResourceInfo& other) const { return name == other.name; }

    /// The entries of the child "permissions", which must exist (ptree_bad_path otherwise).
    static std::list<PermissionInfo> ExtractPermissions(const boost::property_tree::ptree& tree);
    /// The entries as [{"access", "type", "user"}, ...]; null when there are none.
    static json::JSON WritePermission(const std::list<PermissionInfo>& permissions);
};

}  // namespace Korvel::Tabulo
