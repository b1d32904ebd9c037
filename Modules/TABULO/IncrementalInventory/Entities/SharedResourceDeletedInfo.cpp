#include "Modules/TABULO/IncrementalInventory/Entities/SharedResourceDeletedInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kSharedResourceDeletedInfoFields =
    std::make_tuple(F("name", nullptr, &SharedResourceDeletedInfo::name, Coding::Default, Json));

}  // namespace

SharedResourceDeletedInfo::SharedResourceDeletedInfo(const SharedResourceInfo& item) : name(item.name) {}

SharedResourceDeletedInfo::operator json::JSON() const { return ObjectOf(*this, kSharedResourceDeletedInfoFields); }

}  // namespace Korvel::Tabulo
