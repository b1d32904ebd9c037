#include "Modules/TABULO/IncrementalInventory/Entities/VideoDeletedInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kVideoDeletedInfoFields =
    std::make_tuple(F("driverName", nullptr, &VideoDeletedInfo::driverName, Coding::Default, Json),
                    F("manufacturer", nullptr, &VideoDeletedInfo::manufacturer, Coding::Default, Json),
                    F("name", nullptr, &VideoDeletedInfo::name, Coding::Default, Json));

}  // namespace

VideoDeletedInfo::VideoDeletedInfo(const VideoInfo& item)
    : driverName(item.driverName), manufacturer(item.manufacturer), name(item.name) {}

VideoDeletedInfo::operator json::JSON() const { return ObjectOf(*this, kVideoDeletedInfoFields); }

}  // namespace Korvel::Tabulo
