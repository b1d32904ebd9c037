#include "CORE/CommunicationSystem/Client/HTTP/UrlHandler.h"

#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/StringConverter.h"
#include "Base/Common/Util/URIHandler.h"

#include <boost/format.hpp>

namespace Korvel::CORE {

namespace {

// The port as written in the authority (the URI parser keeps only a port it could use).
std::string WrittenPort(std::string authority) {
    const auto at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    const auto bracket = authority.rfind(']');
    const auto colon = authority.find(':', bracket == std::string::npos ? 0 : bracket);
    return colon == std::string::npos ? std::string() : authority.substr(colon + 1);
}

}  // namespace

UrlHandler::UrlHandler(std::string text) : url(std::move(text)) {
    const Common::URIHandler uri(url);
    if (!uri.IsValidUri()) return;
    valid = true;
    scheme = uri.GetScheme();
    host = uri.GetHost();
    path = uri.GetPath();
    while (!path.empty() && path.back() == '/') path.pop_back();
    const std::uint16_t defaultPort = scheme == Common::DEFAULT_HTTPS_PROTOCOL ? 443 : 80;
    port = defaultPort;
    if (uri.HasPort()) {
        using Common::Conversions::StringConverter;
        const auto written = WrittenPort(uri.GetAuthority());
        const auto parsed = StringConverter::ParseInteger<std::uint16_t>(written);
        if (parsed) {
            port = *parsed;
        } else {
            KLOG_WRN(boost::format("Invalid port value: '%1%'. Error: %2%") % written %
                     Common::Conversions::IntegerConversionErrorSerializer::Serialize(parsed.error()));
        }
    }
    secure = port == 443 || scheme == Common::DEFAULT_HTTPS_PROTOCOL;
}

}  // namespace Korvel::CORE
