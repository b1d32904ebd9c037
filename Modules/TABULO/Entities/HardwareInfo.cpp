#include "Modules/TABULO/Entities/HardwareInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kHardwareInfoFields =
    std::make_tuple(F("pnpDeviceId", nullptr, &HardwareInfo::pnpDeviceId), F("type", nullptr, &HardwareInfo::type),
                    F("name", nullptr, &HardwareInfo::name), F("manufacturer", nullptr, &HardwareInfo::manufacturer),
                    F("state", nullptr, &HardwareInfo::state), F("driverError", nullptr, &HardwareInfo::driverError));

}  // namespace

HardwareInfo::HardwareInfo(const pt::ptree& tree) { ReadFields(tree, *this, kHardwareInfoFields); }

HardwareInfo::operator json::JSON() const { return ObjectOf(*this, kHardwareInfoFields); }

bool HardwareInfo::operator==(const HardwareInfo& other) const { return SameFields(*this, other, kHardwareInfoFields); }

}  // namespace Korvel::Tabulo
