#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace Korvel::CORE {

/// One MQTT task channel: broker, client id (the agent GUID), topics and the two behaviour flags.
struct MqttConnectionInfo {
    std::string broker;
    /// Broker port in decimal.
    std::string port;
    /// MQTT client identifier: the agent GUID.
    std::string guid;
    /// Topic of the task messages.
    std::string topic;
    /// Topic of the acknowledgements.
    std::string responseTopic;
    /// The server wants acknowledgements.
    bool updateTaskMqtt = false;
    bool messaging = false;

    /// {"broker", "port" (a string), "topic", "guid", "messaging"}; for log lines.
    nlohmann::json ConvertToJson() const;
    /// Reads "broker", "port" (a number, kept as its decimal text), "topic" and "messaging" (only a
    /// boolean), then the stored agent GUID. A member of the wrong kind ends the read after an ERR
    /// line; what was read before it stays. Never throws.
    static MqttConnectionInfo Deserialize(const nlohmann::json& value);

    bool operator==(const MqttConnectionInfo& other) const = default;
};

}  // namespace Korvel::CORE
