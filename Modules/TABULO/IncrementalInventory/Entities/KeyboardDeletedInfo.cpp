#include "Modules/TABULO/IncrementalInventory/Entities/KeyboardDeletedInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kKeyboardDeletedInfoFields =
    std::make_tuple(F("pnpDeviceId", nullptr, &KeyboardDeletedInfo::pnpDeviceId, Coding::Default, Json),
                    F("description", nullptr, &KeyboardDeletedInfo::description, Coding::Default, Json),
                    F("manufacturer", nullptr, &KeyboardDeletedInfo::manufacturer, Coding::Default, Json));

}  // namespace

KeyboardDeletedInfo::KeyboardDeletedInfo(const KeyboardInfo& item)
    : pnpDeviceId(item.pnpDeviceId), description(item.description), manufacturer(item.manufacturer) {}

KeyboardDeletedInfo::operator json::JSON() const { return ObjectOf(*this, kKeyboardDeletedInfoFields); }

}  // namespace Korvel::Tabulo
