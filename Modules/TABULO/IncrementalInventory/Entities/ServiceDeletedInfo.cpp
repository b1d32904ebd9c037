#include "Modules/TABULO/IncrementalInventory/Entities/ServiceDeletedInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kServiceDeletedInfoFields =
    std::make_tuple(F("name", nullptr, &ServiceDeletedInfo::name, Coding::Default, Json),
                    F("displayName", nullptr, &ServiceDeletedInfo::displayName, Coding::Default, Json));

}  // namespace

ServiceDeletedInfo::ServiceDeletedInfo(const ServiceInfo& item) : name(item.name), displayName(item.displayName) {}

ServiceDeletedInfo::operator json::JSON() const { return ObjectOf(*this, kServiceDeletedInfoFields); }

}  // namespace Korvel::Tabulo
