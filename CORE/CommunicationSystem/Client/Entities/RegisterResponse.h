#pragma once

#include "Base/Common/Entities/IRestResponse.h"
#include "Base/Common/Entities/RemoteMessagingInfo.h"
#include "CORE/CommunicationSystem/Client/MQTT/MQTTEntities/MqttConnectionInfo.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace Korvel::CORE {

/// A communication node's answer to a registration.
class RegisterResponse : public Common::IRestResponse {
public:
    static constexpr std::uint16_t DEFAULT_BROKER_PORT = 1883;

    std::string brokerIp;
    std::string token;
    std::string guid;
    std::string topic;
    std::string responseTopic;
    std::uint16_t brokerPort = 0;
    /// Whether the server accepted the agent; always set by a read (true when the answer has none).
    std::optional<bool> status;
    std::string serverNotificationUrl;
    bool isEnableServerNotification = false;
    std::optional<MqttConnectionInfo> localMessaging;
    std::optional<Common::RemoteMessagingInfo> remoteMessaging;
    bool updateTaskMqtt = false;

    RegisterResponse() = default;
    explicit RegisterResponse(const boost::property_tree::ptree& tree);
    RegisterResponse(const RegisterResponse&) = default;
    RegisterResponse& operator=(const RegisterResponse&) = default;
    virtual ~RegisterResponse() = default;

    /// Reads every member; a missing or unreadable one takes its default. Never throws for content.
    RegisterResponse& operator=(const boost::property_tree::ptree& tree) override;
    /// The answer's tree for log lines (the messaging members as JSON text); never read back.
    operator boost::property_tree::ptree() const;
};

/// The log tree as compact JSON.
std::ostream& operator<<(std::ostream& out, const RegisterResponse& response);

}  // namespace Korvel::CORE
