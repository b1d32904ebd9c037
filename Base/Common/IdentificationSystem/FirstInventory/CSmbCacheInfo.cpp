#include "Base/Common/IdentificationSystem/FirstInventory/CSmbCacheInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Common {

namespace {

using namespace InventoryFields;
using Cache = CSmbCacheInfo;

const auto kCSmbCacheInfoFields = std::make_tuple(
    F("name", nullptr, &Cache::name), F("location", nullptr, &Cache::location), F("level", nullptr, &Cache::level),
    F("size", nullptr, &Cache::size, Coding::Default, Json | Compare), F("enabled", nullptr, &Cache::enabled));

}  // namespace

CSmbCacheInfo::CSmbCacheInfo(const pt::ptree& tree) : size(ConfigurationPtree::GetOr<std::int32_t>(tree, "size", 0)) {
    ReadFields(tree, *this, kCSmbCacheInfoFields);
}

json::JSON CSmbCacheInfo::Json() const { return ObjectOf(*this, kCSmbCacheInfoFields); }

}  // namespace Korvel::Common
