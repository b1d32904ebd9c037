#include "Base/Common/Entities/TaskResponseInfo.h"

#include "Base/Common/Security/Base64.h"

#include <string>

namespace Korvel::Common {

std::ostream& operator<<(std::ostream& out, const TaskResponseInfo& info) {
    return out << "{\"id\":\"" << info.id << "\",\"status\":\"" << static_cast<std::int32_t>(info.status)
               << "\",\"response\":\"" << Base64Encode(info.message.utf8_string()) << "\"}";
}

}  // namespace Korvel::Common
