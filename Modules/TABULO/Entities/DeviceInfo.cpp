#include "Modules/TABULO/Entities/DeviceInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kDeviceInfoFields =
    std::make_tuple(F("alias", nullptr, &DeviceInfo::alias, Coding::Default, Json),
                    F("guid", nullptr, &DeviceInfo::guid, Coding::Default, Json),
                    F("assetDate", nullptr, &DeviceInfo::assetDate, Coding::Default, Json),
                    F("name", nullptr, &DeviceInfo::name, Coding::Default, Json),
                    F("description", nullptr, &DeviceInfo::description, Coding::Default, Json),
                    F("domain", nullptr, &DeviceInfo::domain, Coding::Default, Json),
                    F("workGroup", nullptr, &DeviceInfo::workGroup, Coding::Default, Json),
                    F("userName", nullptr, &DeviceInfo::userName, Coding::Default, Json),
                    F("server", nullptr, &DeviceInfo::server, Coding::Default, Json),
                    F("type", nullptr, &DeviceInfo::type, Coding::Default, Json));

}  // namespace

DeviceInfo::operator json::JSON() const { return ObjectOf(*this, kDeviceInfoFields); }

}  // namespace Korvel::Tabulo
