#pragma once

#include <string>
#include <string_view>

namespace Korvel::Common {

/// An SQL identifier as statement text: in double quotes, inner double quotes doubled.
std::string QuoteSqlIdentifier(std::string_view name);

}  // namespace Korvel::Common
