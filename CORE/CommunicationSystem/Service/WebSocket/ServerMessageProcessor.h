#pragma once

#include "Base/Common/IO/Hub/HubRecords.h"
#include "Base/Common/IO/Hub/IServerMessageProcessor.h"
#include "CORE/CommunicationSystem/Service/WebSocket/Administration.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace Korvel::CORE {

/// Serves the administration tasks that arrive through the notification hub: reads each hub
/// message, runs its task and cuts the answer into Base64 parts. Called on the hub client's thread,
/// one message at a time.
class ServerMessageProcessor final : public Common::IO::IServerMessageProcessor {
public:
    static constexpr const char* TYPE = "type";
    static constexpr const char* TARGET = "target";
    static constexpr const char* ARGUMENTS = "arguments";
    static constexpr const char* ACTION_CODE = "actionCode";
    static constexpr const char* ID = "id";
    /// The hub method that carries tasks to the agent, and the one that carries answers back.
    static constexpr const char* ON_MESSAGE = "OnMessage";
    static constexpr const char* SEND_MESSAGE_WEB = "SendMessageWeb";
    /// Longest part of an encoded answer, in characters.
    static constexpr std::size_t PART_SIZE = 15360;
    /// An answer of this many parts or more is not sent.
    static constexpr std::size_t MAX_PARTS = 200;

    ServerMessageProcessor(std::weak_ptr<Common::IActionSystem> actionSystem, std::weak_ptr<IModuleValidator> validator,
                           std::weak_ptr<Common::IModule> coreModule,
                           std::weak_ptr<Common::IIdentificationSystem> identification);

    boost::property_tree::ptree ProssesMessage(boost::property_tree::ptree& request) override;
    std::vector<nlohmann::json> ReadMessage(nlohmann::json& message) override;
    std::vector<nlohmann::json> PrepareData(nlohmann::json& answer, Common::IO::RequestInfo& request) override;
    std::string GetActionCode(nlohmann::json& answer) override;

    /// The message as a log line shows it (Common::IO::HubLogText): secret values masked, identities
    /// cut to their first characters, answer parts and texts that do not parse by their length only.
    static std::string DescribeForLog(const nlohmann::json& message);

private:
    Administration _administration;
};

}  // namespace Korvel::CORE
