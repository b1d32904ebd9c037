#include "CORE/CommunicationSystem/Client/MQTT/MQTTEntities/MqttConnectionInfo.h"

#include "Base/Common/Util/Logger.h"
#include "CORE/IdentificationSystem/Guid.h"

#include <boost/format.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>

namespace Korvel::CORE {

nlohmann::json MqttConnectionInfo::ConvertToJson() const {
    return nlohmann::json{
        {"broker", broker}, {"port", port}, {"topic", topic}, {"guid", guid}, {"messaging", messaging}};
}

MqttConnectionInfo MqttConnectionInfo::Deserialize(const nlohmann::json& value) {
    MqttConnectionInfo info;
    if (value.empty()) return info;
    try {
        if (value.contains("broker")) info.broker = value.at("broker").get<std::string>();
        // A port sent as text is a type error of the reader, as the server must send a number.
        if (value.contains("port")) info.port = std::to_string(value.at("port").get<std::uint16_t>());
        if (value.contains("topic")) info.topic = value.at("topic").get<std::string>();
        if (value.contains("messaging") && value.at("messaging").is_boolean())
            info.messaging = value.at("messaging").get<bool>();
        info.guid = Guid().Get().value_or("");
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Deserialize MqttConnectionInfo Error: %1%") % error.what());
    }
    return info;
}

}  // namespace Korvel::CORE
