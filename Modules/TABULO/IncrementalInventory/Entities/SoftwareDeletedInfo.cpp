#include "Modules/TABULO/IncrementalInventory/Entities/SoftwareDeletedInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kSoftwareDeletedInfoFields =
    std::make_tuple(F("name", nullptr, &SoftwareDeletedInfo::name, Coding::Default, Json),
                    F("version", nullptr, &SoftwareDeletedInfo::version, Coding::Default, Json),
                    F("productCode", nullptr, &SoftwareDeletedInfo::productCode, Coding::Default, Json),
                    F("softwareKey", nullptr, &SoftwareDeletedInfo::softwareKey, Coding::Default, Json));

}  // namespace

SoftwareDeletedInfo::SoftwareDeletedInfo(const Korvel::Common::SoftwareRegisteredInfo& item)
    : name(item.name), version(item.version), productCode(item.productCode), softwareKey(item.softwareKey) {}

SoftwareDeletedInfo::operator json::JSON() const { return ObjectOf(*this, kSoftwareDeletedInfoFields); }

}  // namespace Korvel::Tabulo
