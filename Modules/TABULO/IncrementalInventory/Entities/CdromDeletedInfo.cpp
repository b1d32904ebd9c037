#include "Modules/TABULO/IncrementalInventory/Entities/CdromDeletedInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kCdromDeletedInfoFields =
    std::make_tuple(F("pnpDeviceId", nullptr, &CdromDeletedInfo::pnpDeviceId, Coding::Default, Json),
                    F("manufacturer", nullptr, &CdromDeletedInfo::manufacturer, Coding::Default, Json),
                    F("mediaType", nullptr, &CdromDeletedInfo::mediaType, Coding::Default, Json),
                    F("model", nullptr, &CdromDeletedInfo::model, Coding::Default, Json),
                    F("serial", nullptr, &CdromDeletedInfo::serial, Coding::Default, Json));

}  // namespace

CdromDeletedInfo::CdromDeletedInfo(const CdromInfo& item)
    : pnpDeviceId(item.pnpDeviceId),
      manufacturer(item.manufacturer),
      mediaType(item.mediaType),
      model(item.model),
      serial(item.serial) {}

CdromDeletedInfo::operator json::JSON() const { return ObjectOf(*this, kCdromDeletedInfoFields); }

}  // namespace Korvel::Tabulo
