#pragma once

#include <string>
#include <string_view>

namespace Korvel::Common {

/// UTF-8 form of a wide text (UTF-32 code points); invalid code points become U+FFFD.
std::string EncodeUtf8(std::wstring_view text);

}  // namespace Korvel::Common
