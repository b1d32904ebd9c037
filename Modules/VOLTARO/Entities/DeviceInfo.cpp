#include "Modules/VOLTARO/Entities/DeviceInfo.h"

namespace Korvel::Voltaro {

DeviceInfo::operator json::JSON() const {
    json::JSON value;
    value["assetDate"] = assetDate;
    value["guid"] = guid;
    return value;
}

}  // namespace Korvel::Voltaro
