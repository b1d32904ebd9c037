#include "Base/Common/Util/PageUrl.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace Korvel::Common {

bool IsRelayablePageUrl(const std::string& url, std::size_t limit) {
    if (url.empty()) return true;
    if (url.size() > limit) return false;
    // No blanks or control bytes: they end or split an address in the programs that open it.
    if (std::any_of(url.begin(), url.end(), [](char byte) {
            const auto value = static_cast<unsigned char>(byte);
            return value <= 0x20 || value == 0x7f;
        }))
        return false;
    std::string scheme;
    const auto colon = url.find("://");
    if (colon == std::string::npos) return false;
    std::transform(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), std::back_inserter(scheme),
                   [](char byte) { return static_cast<char>(std::tolower(static_cast<unsigned char>(byte))); });
    if (scheme != "http" && scheme != "https") return false;
    const auto hostStart = colon + 3;
    const auto hostEnd = url.find_first_of("/?#", hostStart);
    return (hostEnd == std::string::npos ? url.size() : hostEnd) > hostStart;
}

}  // namespace Korvel::Common
