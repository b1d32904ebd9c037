// Publisher rules of the installed-applications collector on application info texts and
// code-signing names (the copyright patterns run on whatever an application ships).
#include "Base/Common/SoftwareRegister/SoftwareRegisteredSection.h"
#include "fuzz/FuzzLogging.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLogging();
    using Korvel::Common::SoftwareRegisteredSection;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string publisher = SoftwareRegisteredSection::ResolvePublisherFromInfo(text);
    // The result is a piece of the (normalized) text.
    if (publisher.size() > text.size()) __builtin_trap();
    SoftwareRegisteredSection::ExtractPublisherFromSigner(text);
    SoftwareRegisteredSection::HasCompanySuffixHint(text);
    SoftwareRegisteredSection::UninstallCommand(text);
    return 0;
}
