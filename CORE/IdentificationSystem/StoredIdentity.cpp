#include "CORE/IdentificationSystem/StoredIdentity.h"

#include "CORE/IdentificationSystem/Guid.h"
#include "CORE/IdentificationSystem/Token.h"

namespace Korvel::CORE {

std::string StoredIdentity::GetGuid() const { return Guid().Get().value_or(""); }

std::string StoredIdentity::GetToken() { return Token().Get().value_or(""); }

}  // namespace Korvel::CORE
