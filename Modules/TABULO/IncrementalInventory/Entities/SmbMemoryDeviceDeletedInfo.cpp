#include "Modules/TABULO/IncrementalInventory/Entities/SmbMemoryDeviceDeletedInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kSmbMemoryDeviceDeletedInfoFields =
    std::make_tuple(F("manufacturer", nullptr, &SmbMemoryDeviceDeletedInfo::manufacturer, Coding::Default, Json),
                    F("name", nullptr, &SmbMemoryDeviceDeletedInfo::name, Coding::Default, Json),
                    F("model", nullptr, &SmbMemoryDeviceDeletedInfo::model, Coding::Default, Json),
                    F("serial", nullptr, &SmbMemoryDeviceDeletedInfo::serial, Coding::Default, Json));

}  // namespace

SmbMemoryDeviceDeletedInfo::SmbMemoryDeviceDeletedInfo(const Korvel::Common::SmbMemoryDeviceInfo& item)
    : manufacturer(item.manufacturer), name(item.name), model(item.model), serial(item.serial) {}

SmbMemoryDeviceDeletedInfo::operator json::JSON() const { return ObjectOf(*this, kSmbMemoryDeviceDeletedInfoFields); }

}  // namespace Korvel::Tabulo
