#include "Modules/TABULO/HostFileName.h"

namespace Korvel::Tabulo {

std::string HostFileName(std::string host) {
    if (host.empty()) return "unknown";
    for (char& character : host)
        if (character == '/' || character == '\0') character = '_';
    return host;
}

}  // namespace Korvel::Tabulo
