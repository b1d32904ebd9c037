#include "Base/Common/Util/Utf8Locale.h"

#include <clocale>
#include <cstring>

#include <langinfo.h>

namespace Korvel::Common {

namespace {

bool CharacterTypeIsUtf8() {
    const char* codeset = ::nl_langinfo(CODESET);
    return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

std::string UseUtf8Locale() {
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    const std::string before = previous != nullptr ? previous : "C";
    if (const char* name = std::setlocale(LC_CTYPE, ""); name != nullptr && CharacterTypeIsUtf8()) return name;
    if (const char* name = std::setlocale(LC_CTYPE, FALLBACK_UTF8_LOCALE); name != nullptr && CharacterTypeIsUtf8())
        return name;
    std::setlocale(LC_CTYPE, before.c_str());
    return {};
}

}  // namespace Korvel::Common
