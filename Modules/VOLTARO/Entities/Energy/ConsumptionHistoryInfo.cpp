#include "Modules/VOLTARO/Entities/Energy/ConsumptionHistoryInfo.h"

#include "Modules/VOLTARO/Entities/InventoryJson.h"

namespace Korvel::Voltaro {

ConsumptionHistoryInfo::operator json::JSON() const {
    json::JSON value;
    value["date"] = date * 1000;
    value["on"] = SetDecimalFigures(on, 2);
    value["off"] = SetDecimalFigures(off, 2);
    value["sleep"] = SetDecimalFigures(sleep, 2);
    value["planId"] = planId;
    return value;
}

}  // namespace Korvel::Voltaro
