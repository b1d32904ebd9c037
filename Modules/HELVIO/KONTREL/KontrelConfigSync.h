#pragma once

#include "Base/Common/IO/KontrelConfigurationInfo.h"

#include <optional>
#include <string>

namespace Korvel::Helvio {

/// The workstation agent's answer to one command.
struct CommandResponse {
    unsigned status = 0;
    std::string body;
};

/// Commands to the workstation agent's local API (HTTP on 127.0.0.1, "/api/v1/commands").
class KontrelConfigSync {
public:
    static constexpr const char* COMMANDS_TARGET = "/api/v1/commands";
    /// The agent's answer to a command it does not know.
    static constexpr const char* UNKNOWN_RESPONSE = "COMMAND_NOT_FOUND";

    explicit KontrelConfigSync(int port) : _port(port) {}

    /// Posts the command; none when no answer came (errors are logged).
    std::optional<CommandResponse> SendCommand(Korvel::Common::IO::KontrelConfigurationInfo& command) const;
    /// Sends the command "Unknown" without content; true when the agent answered "COMMAND_NOT_FOUND"
    /// (blanks around it and letter case aside).
    bool TestUnknownCommand() const;

private:
    int _port;
};

}  // namespace Korvel::Helvio
