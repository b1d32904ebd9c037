#include "Modules/TABULO/Entities/ServiceInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kServiceInfoFields =
    std::make_tuple(F("name", nullptr, &ServiceInfo::name), F("displayName", nullptr, &ServiceInfo::displayName),
                    F("command", nullptr, &ServiceInfo::command), F("startupMode", nullptr, &ServiceInfo::startupMode),
                    F("state", nullptr, &ServiceInfo::state), F("description", nullptr, &ServiceInfo::description));

}  // namespace

ServiceInfo::ServiceInfo(const pt::ptree& tree) { ReadFields(tree, *this, kServiceInfoFields); }

ServiceInfo::operator json::JSON() const { return ObjectOf(*this, kServiceInfoFields); }

bool ServiceInfo::operator==(const ServiceInfo& other) const { return SameFields(*this, other, kServiceInfoFields); }

}  // namespace Korvel::Tabulo
