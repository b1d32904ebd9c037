#pragma once

#include "Base/Common/Platform/Environment.h"
#include "Base/Common/Platform/IConsoleSession.h"
#include "Base/Common/Platform/Platform.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace Korvel::Common::Platform::Host {

/// Linux has no graphical console owner in the agent's sense: nobody is logged in. In test-hook
/// builds, the account "KORVEL_CONSOLE_USER" names (a user name or a uid) is, when it exists.
class HostConsoleSession : public IConsoleSession {
public:
    std::optional<ConsoleUser> CurrentConsoleUser() const override {
#ifdef KORVEL_TEST_HOOKS
        const auto named = EnvironmentVariable("KORVEL_CONSOLE_USER");
        if (!named || named->empty()) return std::nullopt;
        const bool number = named->size() <= 10 && std::all_of(named->begin(), named->end(), [](char c) {
                                return std::isdigit(static_cast<unsigned char>(c)) != 0;
                            });
        const auto& users = UserDirectory();
        std::optional<UserEntry> user;
        if (number && std::stoull(*named) <= 0xFFFFFFFFULL)
            user = users.ById(static_cast<std::uint32_t>(std::stoull(*named)));
        else if (!number)
            user = users.ByName(*named);
        if (!user) return std::nullopt;
        return ConsoleUser{user->name, user->uid};
#else
        return std::nullopt;
#endif
    }
};

}  // namespace Korvel::Common::Platform::Host
