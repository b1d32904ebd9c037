#include "Modules/TABULO/IncrementalInventory/Entities/HardwareDeletedInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kHardwareDeletedInfoFields =
    std::make_tuple(F("pnpDeviceId", nullptr, &HardwareDeletedInfo::pnpDeviceId, Coding::Default, Json),
                    F("type", nullptr, &HardwareDeletedInfo::type, Coding::Default, Json),
                    F("name", nullptr, &HardwareDeletedInfo::name, Coding::Default, Json),
                    F("manufacturer", nullptr, &HardwareDeletedInfo::manufacturer, Coding::Default, Json));

}  // namespace

HardwareDeletedInfo::HardwareDeletedInfo(const HardwareInfo& item)
    : pnpDeviceId(item.pnpDeviceId), type(item.type), name(item.name), manufacturer(item.manufacturer) {}

HardwareDeletedInfo::operator json::JSON() const { return ObjectOf(*this, kHardwareDeletedInfoFields); }

}  // namespace Korvel::Tabulo
