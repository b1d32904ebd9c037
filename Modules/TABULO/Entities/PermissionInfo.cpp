#include "Modules/TABULO/Entities/PermissionInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kPermissionInfoFields =
    std::make_tuple(F("user", nullptr, &PermissionInfo::user), F("type", nullptr, &PermissionInfo::type),
                    F("access", nullptr, &PermissionInfo::access));

}  // namespace

PermissionInfo::PermissionInfo(const pt::ptree& tree) { ReadFields(tree, *this, kPermissionInfoFields); }

json::JSON PermissionInfo::ToJson() const { return ObjectOf(*this, kPermissionInfoFields); }

bool PermissionInfo::operator==(const PermissionInfo& other) const {
    return SameFields(*this, other, kPermissionInfoFields);
}

}  // namespace Korvel::Tabulo
