#include "Base/Common/Mac/UserIdentify.h"

#include "Base/Common/Util/ProcessFunctions.h"

namespace Korvel::Common {

void UserIdentify::Get(UserInfo& info) {
    const auto session = GetSID();
    info.sessionId = static_cast<std::int32_t>(session);
    if (const auto name = GetUserNameFromId(session)) info.userName = *name;
}

}  // namespace Korvel::Common
