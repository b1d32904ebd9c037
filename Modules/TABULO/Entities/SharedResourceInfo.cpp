#include "Modules/TABULO/Entities/SharedResourceInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"
#include "Modules/TABULO/Entities/JsonChild.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kSharedResourceInfoFields = std::make_tuple(
    F("name", nullptr, &SharedResourceInfo::name), F("type", nullptr, &SharedResourceInfo::type),
    F("description", nullptr, &SharedResourceInfo::description), F("path", nullptr, &SharedResourceInfo::path));

}  // namespace

SharedResourceInfo::SharedResourceInfo(const pt::ptree& tree) : permissions(ExtractPermissions(tree)) {
    ReadFields(tree, *this, kSharedResourceInfoFields);
}

SharedResourceInfo::operator json::JSON() const {
    json::JSON object = ObjectOf(*this, kSharedResourceInfoFields);
    object["permissions"] = WritePermission(permissions);
    return object;
}

bool SharedResourceInfo::operator==(const SharedResourceInfo& other) const {
    return SameFields(*this, other, kSharedResourceInfoFields) && permissions == other.permissions;
}

std::list<PermissionInfo> SharedResourceInfo::ExtractPermissions(const pt::ptree& tree) {
    return LoadRecords<std::list<PermissionInfo>>(tree.get_child("permissions"));
}

json::JSON SharedResourceInfo::WritePermission(const std::list<PermissionInfo>& permissions) {
    json::JSON array;
    for (const auto& permission : permissions) array.append(permission.ToJson());
    return array;
}

}  // namespace Korvel::Tabulo
