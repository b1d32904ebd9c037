#include "Base/Common/IdentificationSystem/FirstInventory/SmbSystemInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Common {

namespace {

using namespace InventoryFields;
using Part = SmbSystemInfo;

const auto kFields = std::make_tuple(
    F("systemManufacturer", nullptr, &Part::manufacturer), F("systemProduct", nullptr, &Part::product),
    F("systemSku", nullptr, &Part::sku), F("systemSerial", nullptr, &Part::serial),
    F("systemVersion", nullptr, &Part::version), F("systemId", nullptr, &Part::id));

}  // namespace

SmbSystemInfo::SmbSystemInfo(const pt::ptree& setupTree) { ReadFields(setupTree, *this, kFields); }

void SmbSystemInfo::WriteInto(json::JSON& setupObject) const { WriteFields(setupObject, *this, kFields); }

bool SmbSystemInfo::operator==(const SmbSystemInfo& other) const { return SameFields(*this, other, kFields); }

}  // namespace Korvel::Common
