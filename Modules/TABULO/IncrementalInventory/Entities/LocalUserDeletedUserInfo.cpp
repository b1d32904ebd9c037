#include "Modules/TABULO/IncrementalInventory/Entities/LocalUserDeletedUserInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kLocalUserDeletedUserInfoFields =
    std::make_tuple(F("userName", nullptr, &LocalUserDeletedUserInfo::userName, Coding::Default, Json));

}  // namespace

LocalUserDeletedUserInfo::LocalUserDeletedUserInfo(const LocalUserInfo::UserSettings& item) : userName(item.userName) {}

LocalUserDeletedUserInfo::operator json::JSON() const { return ObjectOf(*this, kLocalUserDeletedUserInfoFields); }

}  // namespace Korvel::Tabulo
