#pragma once

namespace Korvel::CORE {

/// Paths of the communication node's REST interface and of the agent-update query.
struct RestEndpoints {
    static constexpr const char* COMMUNICATION_ENDPOINT = "/CommunicationNodeV2";
    static constexpr const char* REGISTER_PATH = "/register";
    static constexpr const char* FILE_VERSION_PATH = "/fileVersion";
    static constexpr const char* PROCESS_MESSAGE_PATH = "/processMessage";
    static constexpr const char* UPLOAD_FILE_PATH = "/uploadFilev2";
    /// Under the base path itself, not under COMMUNICATION_ENDPOINT.
    static constexpr const char* RENOVA_ENDPOINT = "/api/agentupdate/com.korvelware.dexmon.agent.mac/version";
};

}  // namespace Korvel::CORE
