#include "Modules/VOLTARO/Entities/Energy/DailyHistoryInfo.h"

#include "Modules/VOLTARO/Entities/InventoryJson.h"

namespace Korvel::Voltaro {

DailyHistoryInfo::operator json::JSON() const {
    json::JSON value;
    value["date"] = date * 1000;
    value["timer"] = VectorToJsonChild(hours);
    return value;
}

}  // namespace Korvel::Voltaro
