#include "Modules/TABULO/Entities/FeaturesInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kFeaturesInfoFields =
    std::make_tuple(F("version", nullptr, &FeaturesInfo::version), F("name", nullptr, &FeaturesInfo::name));

}  // namespace

FeaturesInfo::FeaturesInfo(const pt::ptree& tree) { ReadFields(tree, *this, kFeaturesInfoFields); }

FeaturesInfo::operator json::JSON() const { return ObjectOf(*this, kFeaturesInfoFields); }

bool FeaturesInfo::operator==(const FeaturesInfo& other) const { return SameFields(*this, other, kFeaturesInfoFields); }

}  // namespace Korvel::Tabulo
