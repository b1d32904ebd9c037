#pragma once

#include <cstddef>
#include <string>

namespace Korvel::Common {

/// Whether a page address from the server may be opened in the user's browser: empty (opens
/// nothing) or an absolute http or https URL with a host, no blanks or control bytes, at most
/// `limit` bytes.
bool IsRelayablePageUrl(const std::string& url, std::size_t limit);

}  // namespace Korvel::Common
