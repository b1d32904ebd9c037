// URLs from configuration and server answers.
#include "Base/Common/Util/URIHandler.h"
#include "fuzz/FuzzLogging.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLogging();
    Korvel::Common::URIHandler uri(std::string(reinterpret_cast<const char*>(data), size));
    std::string host = uri.GetHost();
    Korvel::Common::URIHandler::RemoveBrackets(host);
    // The effective port rule must hold for every parsed URL.
    if (uri.IsSSL() != (uri.GetDefaultPort() == 443 || uri.GetScheme() == "https")) __builtin_trap();
    return 0;
}
