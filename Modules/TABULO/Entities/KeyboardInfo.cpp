#include "Modules/TABULO/Entities/KeyboardInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kKeyboardInfoFields =
    std::make_tuple(F("pnpDeviceId", nullptr, &KeyboardInfo::pnpDeviceId), F("type", nullptr, &KeyboardInfo::type),
                    F("language", nullptr, &KeyboardInfo::language), F("country", nullptr, &KeyboardInfo::country),
                    F("layout", nullptr, &KeyboardInfo::layout), F("description", nullptr, &KeyboardInfo::description),
                    F("manufacturer", nullptr, &KeyboardInfo::manufacturer));

}  // namespace

KeyboardInfo::KeyboardInfo(const pt::ptree& tree) { ReadFields(tree, *this, kKeyboardInfoFields); }

KeyboardInfo::operator json::JSON() const { return ObjectOf(*this, kKeyboardInfoFields); }

bool KeyboardInfo::operator==(const KeyboardInfo& other) const { return SameFields(*this, other, kKeyboardInfoFields); }

}  // namespace Korvel::Tabulo
