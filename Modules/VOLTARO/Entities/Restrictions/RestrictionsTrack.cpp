#include "Modules/VOLTARO/Entities/Restrictions/RestrictionsTrack.h"

namespace Korvel::Voltaro {

RestrictionsTrack::operator json::JSON() const {
    json::JSON value;
    value["times"] = times;
    return value;
}

}  // namespace Korvel::Voltaro
