#include "Modules/TABULO/IncrementalInventory/Entities/SmbSystemSlotDeletedInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kSmbSystemSlotDeletedInfoFields =
    std::make_tuple(F("slotId", nullptr, &SmbSystemSlotDeletedInfo::slotId, Coding::Default, Json));

}  // namespace

SmbSystemSlotDeletedInfo::SmbSystemSlotDeletedInfo(const SmbSystemSlotInfo& item) : slotId(item.slotId) {}

SmbSystemSlotDeletedInfo::operator json::JSON() const { return ObjectOf(*this, kSmbSystemSlotDeletedInfoFields); }

}  // namespace Korvel::Tabulo
