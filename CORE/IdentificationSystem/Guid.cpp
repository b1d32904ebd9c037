#include "CORE/IdentificationSystem/Guid.h"

#include "Base/Common/Util/LogSanitizer.h"
#include "CORE/IdentificationSystem/Private/IdentityFile.h"

namespace Korvel::CORE {

namespace {

constexpr IdentityFile GUID_FILE{Guid::FILE_NAME, "GUID file not found",
                                 "unable to write guid file ex = ", "Error Saving guid file",
                                 "Error Reading guid file"};

}  // namespace

// The GUID opens the agent's endpoints: every GUID read or set is registered with the log sanitizer,
// so that no later log line of this process shows it.
bool Guid::Set(const std::string& guid) {
    Common::LogSanitizer::RegisterGuid(guid);
    return GUID_FILE.Write(guid);
}

std::optional<std::string> Guid::Get() const {
    auto guid = GUID_FILE.Read();
    if (guid) Common::LogSanitizer::RegisterGuid(*guid);
    return guid;
}

}  // namespace Korvel::CORE
