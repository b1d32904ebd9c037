#pragma once

#include <string>

namespace Korvel::Common {

/// Locale name used when the environment's character type is not UTF-8.
inline constexpr const char* FALLBACK_UTF8_LOCALE = "C.UTF-8";

/// Sets the process's character type (LC_CTYPE) to a UTF-8 locale: the environment's when it is
/// UTF-8, else "C.UTF-8". Call first in main, before any thread starts. Returns the locale's name,
/// empty when neither could be set (the character type then stays as it was).
std::string UseUtf8Locale();

}  // namespace Korvel::Common
