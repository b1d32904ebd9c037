#include "Modules/VOLTARO/Entities/InventoryInfo.h"

#include "Modules/VOLTARO/Entities/InventoryJson.h"

namespace Korvel::Voltaro {

InventoryInfo::operator json::JSON() const {
    json::JSON value;
    value["id"] = id;
    value["startDate"] = startDate;
    value["endDate"] = endDate;
    value["device"] = static_cast<json::JSON>(device);
    if (usb.times != -1) value["usb"] = static_cast<json::JSON>(usb);
    if (!software.empty()) value["software"] = VectorToJsonChild(software);
    if (!energy.empty()) value["energy"] = VectorToJsonChild(energy);
    return value;
}

}  // namespace Korvel::Voltaro
