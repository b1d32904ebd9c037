#include "Base/Common/Util/HostFileName.h"

namespace Korvel::Common {

std::string HostFileName(std::string host) {
    if (host.empty()) return "unknown";
    for (char& character : host)
        if (character == '/' || character == '\0') character = '_';
    return host;
}

}  // namespace Korvel::Common
