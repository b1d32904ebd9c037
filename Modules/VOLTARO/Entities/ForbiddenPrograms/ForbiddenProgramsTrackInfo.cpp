#include "Modules/VOLTARO/Entities/ForbiddenPrograms/ForbiddenProgramsTrackInfo.h"

namespace Korvel::Voltaro {

ForbiddenProgramsTrackInfo::operator json::JSON() const {
    json::JSON value;
    value["name"] = name;
    value["times"] = times;
    return value;
}

}  // namespace Korvel::Voltaro
