#include "CORE/CommunicationSystem/Client/Entities/RegisterResponse.h"

#include "Base/Common/Entities/PropertyTreeJson.h"
#include "Base/Common/Util/MessageSerializer.h"
#include "Base/Common/Util/StringConverter.h"

#include <boost/property_tree/ptree.hpp>
#include <nlohmann/json.hpp>

#include <ostream>

namespace Korvel::CORE {

namespace {

const std::string BROKER_IP_NAME = "brokerIp";
const std::string BROKER_PORT_NAME = "brokerPort";
const std::string ID_NAME = "guid";
const std::string STATUS_RESPONSE_NAME = "status";
const std::string TOKEN_NAME = "token";
const std::string TOPIC_NAME = "topic";
const std::string RESPONSE_TOPIC_NAME = "responseTopic";
const std::string REQUIRES_NOTIFY_NAME = "updateTaskMqtt";
const std::string NOTIFICATION_SERVER_URL = "serverNotificationUrl";
const std::string IS_ENABLE_NOTIFICATION_SERVER = "isEnableServerNotification";
const std::string REMOTE_MESSAGING = "remoteMessaging";
const std::string LOCAL_MESSAGING = "localMessaging";

using boost::property_tree::ptree;

std::string Text(const ptree& tree, const std::string& key) { return tree.get<std::string>(key, ""); }

// "true"/"1" and "false"/"0"; anything else, or no member, gives the fallback.
bool Flag(const ptree& tree, const std::string& key, bool fallback) {
    const auto value = tree.get_optional<std::string>(key);
    if (!value) return fallback;
    if (*value == "true" || *value == "1") return true;
    if (*value == "false" || *value == "0") return false;
    return fallback;
}

// The messaging member as a JSON value when the answer carries one: it has members, or a text
// other than "null".
std::optional<nlohmann::json> Messaging(const ptree& tree, const std::string& key) {
    const auto child = tree.get_child_optional(key);
    if (!child || (child->empty() && child->data() == "null")) return std::nullopt;
    return Common::MessageSerializer().PtreetoNlohmannJson(*child);
}

}  // namespace

RegisterResponse::RegisterResponse(const ptree& tree) { *this = tree; }

RegisterResponse& RegisterResponse::operator=(const ptree& tree) {
    brokerIp = Text(tree, BROKER_IP_NAME);
    token = Text(tree, TOKEN_NAME);
    guid = Text(tree, ID_NAME);
    topic = Text(tree, TOPIC_NAME);
    responseTopic = Text(tree, RESPONSE_TOPIC_NAME);
    const auto port = Common::Conversions::StringConverter::ParseInteger<std::uint16_t>(Text(tree, BROKER_PORT_NAME));
    brokerPort = port ? *port : DEFAULT_BROKER_PORT;
    status = Flag(tree, STATUS_RESPONSE_NAME, true);
    updateTaskMqtt = Flag(tree, REQUIRES_NOTIFY_NAME, false);
    serverNotificationUrl = Text(tree, NOTIFICATION_SERVER_URL);
    localMessaging.reset();
    if (auto value = Messaging(tree, LOCAL_MESSAGING)) localMessaging = MqttConnectionInfo::Deserialize(*value);
    remoteMessaging.reset();
    if (auto value = Messaging(tree, REMOTE_MESSAGING))
        remoteMessaging = Common::RemoteMessagingInfo::Deserialize(*value);
    isEnableServerNotification = Flag(tree, IS_ENABLE_NOTIFICATION_SERVER, false);
    return *this;
}

RegisterResponse::operator ptree() const {
    ptree tree;
    tree.put(BROKER_IP_NAME, brokerIp);
    tree.put(TOKEN_NAME, token);
    tree.put(ID_NAME, guid);
    tree.put(TOPIC_NAME, topic);
    tree.put(RESPONSE_TOPIC_NAME, responseTopic);
    tree.put(BROKER_PORT_NAME, std::to_string(brokerPort));
    tree.put(STATUS_RESPONSE_NAME, status.value_or(true) ? "true" : "false");
    tree.put(REQUIRES_NOTIFY_NAME, updateTaskMqtt ? "true" : "false");
    tree.put(IS_ENABLE_NOTIFICATION_SERVER, isEnableServerNotification ? "true" : "false");
    tree.put(NOTIFICATION_SERVER_URL, serverNotificationUrl);
    if (localMessaging) tree.put(LOCAL_MESSAGING, localMessaging->ConvertToJson().dump());
    if (remoteMessaging) tree.put(REMOTE_MESSAGING, remoteMessaging->ConvertToJson().dump());
    return tree;
}

std::ostream& operator<<(std::ostream& out, const RegisterResponse& response) {
    return out << Common::CompactJson(static_cast<ptree>(response));
}

}  // namespace Korvel::CORE
