#include "Base/Common/DataAccess/SqlIdentifier.h"

namespace Korvel::Common {

std::string QuoteSqlIdentifier(std::string_view name) {
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '"';
    for (const char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

}  // namespace Korvel::Common
