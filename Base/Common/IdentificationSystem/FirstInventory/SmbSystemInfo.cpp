#include "Base/Common/IdentificationSystem/FirstInventory/SmbSystemInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Common {

namespace {

using namespace InventoryFields;
using System = SmbSystemInfo;

const auto kSmbSystemInfoFields = std::make_tuple(
    F("systemManufacturer", nullptr, &System::manufacturer), F("systemProduct", nullptr, &System::product),
    F("systemSku", nullptr, &System::sku), F("systemSerial", nullptr, &System::serial),
    F("systemVersion", nullptr, &System::version), F("systemId", nullptr, &System::id));

}  // namespace

SmbSystemInfo::SmbSystemInfo(const pt::ptree& setupTree) { ReadFields(setupTree, *this, kSmbSystemInfoFields); }

void SmbSystemInfo::WriteInto(json::JSON& setupObject) const { WriteFields(setupObject, *this, kSmbSystemInfoFields); }

bool SmbSystemInfo::operator==(const SmbSystemInfo& other) const {
    return SameFields(*this, other, kSmbSystemInfoFields);
}

}  // namespace Korvel::Common
