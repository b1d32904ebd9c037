#pragma once

#include <cstdint>
#include <string>

namespace Korvel::Common {

/// The current process's session and user.
struct UserInfo {
    std::int32_t sessionId = 0;
    std::string userName;
};

/// Finds out who the current user is.
class UserIdentifyBase {
public:
    virtual ~UserIdentifyBase() = default;
    virtual void Get(UserInfo& info) = 0;
};

/// The session id of this process and the login name of its effective user.
class UserIdentify : public UserIdentifyBase {
public:
    void Get(UserInfo& info) override;
};

}  // namespace Korvel::Common
