#pragma once

#include "Base/Common/Platform/IConsoleSession.h"

namespace Korvel::Common::Platform::Host {

/// Linux has no graphical console owner in the agent's sense: nobody is logged in.
class HostConsoleSession : public IConsoleSession {
public:
    std::optional<ConsoleUser> CurrentConsoleUser() const override { return std::nullopt; }
};

}  // namespace Korvel::Common::Platform::Host
