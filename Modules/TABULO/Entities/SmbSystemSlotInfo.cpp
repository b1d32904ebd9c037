#include "Modules/TABULO/Entities/SmbSystemSlotInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kSmbSystemSlotInfoFields = std::make_tuple(
    F("slotId", nullptr, &SmbSystemSlotInfo::slotId), F("name", nullptr, &SmbSystemSlotInfo::name),
    F("type", nullptr, &SmbSystemSlotInfo::type), F("description", nullptr, &SmbSystemSlotInfo::description));

}  // namespace

SmbSystemSlotInfo::SmbSystemSlotInfo(const pt::ptree& tree) { ReadFields(tree, *this, kSmbSystemSlotInfoFields); }

SmbSystemSlotInfo::operator json::JSON() const { return ObjectOf(*this, kSmbSystemSlotInfoFields); }

bool SmbSystemSlotInfo::operator==(const SmbSystemSlotInfo& other) const {
    return SameFields(*this, other, kSmbSystemSlotInfoFields);
}

}  // namespace Korvel::Tabulo
