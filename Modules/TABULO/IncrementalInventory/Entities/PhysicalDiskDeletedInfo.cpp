#include "Modules/TABULO/IncrementalInventory/Entities/PhysicalDiskDeletedInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kPhysicalDiskDeletedInfoFields =
    std::make_tuple(F("pnpDeviceId", nullptr, &PhysicalDiskDeletedInfo::pnpDeviceId, Coding::Default, Json),
                    F("manufacturer", nullptr, &PhysicalDiskDeletedInfo::manufacturer, Coding::Default, Json),
                    F("mediaType", nullptr, &PhysicalDiskDeletedInfo::mediaType, Coding::Default, Json),
                    F("model", nullptr, &PhysicalDiskDeletedInfo::model, Coding::Default, Json),
                    F("serial", nullptr, &PhysicalDiskDeletedInfo::serial, Coding::Default, Json));

}  // namespace

PhysicalDiskDeletedInfo::PhysicalDiskDeletedInfo(const Korvel::Common::PhysicalDiskInfo& item)
    : pnpDeviceId(item.pnpDeviceId),
      manufacturer(item.manufacturer),
      mediaType(item.mediaType),
      model(item.model),
      serial(item.serial) {}

PhysicalDiskDeletedInfo::operator json::JSON() const { return ObjectOf(*this, kPhysicalDiskDeletedInfoFields); }

}  // namespace Korvel::Tabulo
