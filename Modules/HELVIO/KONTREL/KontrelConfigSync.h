#pragma once

#include "Base/Common/Entities/RemoteMessagingInfo.h"
#include "Base/Common/IO/KontrelConfigurationInfo.h"

#include <cstdint>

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

    /// `listenerOwner`: the user that must own the local API's listener before a command with
    /// content (connection strings, broker credentials) goes to it.
    explicit KontrelConfigSync(int port, std::uint32_t listenerOwner = 0)
        : _port(port), _listenerOwner(listenerOwner) {}

    /// Hands the agent the messaging configuration: IoT Hub (type 0) as its connection string, MQTT
    /// (type 1) as the whole metadata; false for empty metadata, another type or a failed send.
    bool ValidateKontrelConfiguration(Korvel::Common::RemoteMessagingInfo info) const;
    /// Sends the command; true when the agent answered 200 or 204. A command with content goes only
    /// to a listener owned by the required user.
    bool SendInformation(Korvel::Common::IO::KontrelConfigurationInfo& command) const;
    /// "SetMessagingConfiguration" then "DeleteMessagingConfiguration", each with {}.
    void ClearConfiguration() const;

    /// Posts the command; none when no answer came (errors are logged).
    std::optional<CommandResponse> SendCommand(Korvel::Common::IO::KontrelConfigurationInfo& command) const;
    /// Sends the command "Unknown" without content; true when the agent answered "COMMAND_NOT_FOUND"
    /// (blanks around it and letter case aside).
    bool TestUnknownCommand() const;

private:
    int _port;
    std::uint32_t _listenerOwner;
};

}  // namespace Korvel::Helvio
