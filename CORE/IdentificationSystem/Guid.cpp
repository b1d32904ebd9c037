#include "CORE/IdentificationSystem/Guid.h"

#include "CORE/IdentificationSystem/Private/IdentityFile.h"

namespace Korvel::CORE {

namespace {

constexpr IdentityFile GUID_FILE{Guid::FILE_NAME, "GUID file not found",
                                 "unable to write guid file ex = ", "Error Saving guid file",
                                 "Error Reading guid file"};

}  // namespace

bool Guid::Set(const std::string& guid) { return GUID_FILE.Write(guid); }

std::optional<std::string> Guid::Get() const { return GUID_FILE.Read(); }

}  // namespace Korvel::CORE
