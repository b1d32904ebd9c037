#include "Modules/TABULO/IncrementalInventory/Entities/LocalUserDeletedGroupInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kLocalUserDeletedGroupInfoFields =
    std::make_tuple(F("name", nullptr, &LocalUserDeletedGroupInfo::name, Coding::Default, Json));

}  // namespace

LocalUserDeletedGroupInfo::LocalUserDeletedGroupInfo(const LocalUserInfo::GroupSettings& item) : name(item.name) {}

LocalUserDeletedGroupInfo::operator json::JSON() const { return ObjectOf(*this, kLocalUserDeletedGroupInfoFields); }

}  // namespace Korvel::Tabulo
