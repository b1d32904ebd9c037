#include "Modules/TABULO/Entities/ConfigurationInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kConfigurationInfoFields = std::make_tuple(F("profileId", nullptr, &ConfigurationInfo::profile),
                                                      F("agentVersion", nullptr, &ConfigurationInfo::agentVersion));

}  // namespace

ConfigurationInfo::ConfigurationInfo(const pt::ptree& tree) { ReadFields(tree, *this, kConfigurationInfoFields); }

ConfigurationInfo::operator json::JSON() const { return ObjectOf(*this, kConfigurationInfoFields); }

bool ConfigurationInfo::operator==(const ConfigurationInfo& other) const {
    return SameFields(*this, other, kConfigurationInfoFields);
}

}  // namespace Korvel::Tabulo
