#include "Modules/TABULO/IncrementalInventory/Entities/FeaturesDeletedInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"
#include "Base/Common/Util/WxStringFunctions.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kFeaturesDeletedInfoFields =
    std::make_tuple(F("version", nullptr, &FeaturesDeletedInfo::version, Coding::Default, Json));

}  // namespace

FeaturesDeletedInfo::FeaturesDeletedInfo(const FeaturesInfo& item) : version(ToUtf8(item.version)) {}

FeaturesDeletedInfo::operator json::JSON() const { return ObjectOf(*this, kFeaturesDeletedInfoFields); }

}  // namespace Korvel::Tabulo
