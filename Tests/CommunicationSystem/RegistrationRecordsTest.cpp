#include "Base/Common/Entities/PropertyTreeJson.h"
#include "CORE/CommunicationSystem/Client/Entities/RegisterRequest.h"
#include "CORE/CommunicationSystem/Client/Entities/RegisterResponse.h"
#include "CORE/CommunicationSystem/Client/MQTT/MQTTEntities/MqttConnectionInfo.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>
#include <sstream>

using namespace Korvel::CORE;
using namespace Korvel::Testing;
using boost::property_tree::ptree;

namespace {

ptree TreeOf(const std::string& json) {
    ptree tree;
    std::istringstream in(json);
    boost::property_tree::read_json(in, tree);
    return tree;
}

RegisterRequest BaseRequest() {
    RegisterRequest request;
    request.hwHash = "hash";
    request.agentVersion = "9.25.2.2";
    request.token = "tok";
    request.agentPort = 8080;
    request.usedIp = "127.0.0.1";
    return request;
}

struct RequestCase {
    const char* name;
    std::optional<std::string> guid;
    bool firstInventory;
    const char* expectedPrefix;
    const char* expectedRest;
};

TEST(RegisterRequest, WritesItsMembersInOrderAllAsStrings) {
    const RequestCase cases[] = {
        {"no guid, no inventory", std::nullopt, false, "",
         R"({"hwHash":"hash","agentVersion":"9.25.2.2","token":"tok","agentPort":"8080","usedIp":"127.0.0.1"})"},
        {"empty guid", std::string(), false, "",
         R"({"hwHash":"hash","agentVersion":"9.25.2.2","guid":"","token":"tok","agentPort":"8080","usedIp":"127.0.0.1"})"},
        {"inventory first", std::string("g-1"), true, R"({"firstInventory":{"Processor":"")",
         R"("hwHash":"hash","agentVersion":"9.25.2.2","guid":"g-1","token":"tok","agentPort":"8080","usedIp":"127.0.0.1"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = BaseRequest();
        request.guid = c.guid;
        if (c.firstInventory) request.firstInventory = Korvel::Common::FirstInventoryInfo();
        const std::string json = Korvel::Common::CompactJson(static_cast<ptree>(request));
        EXPECT_EQ(json.rfind(c.expectedPrefix, 0), 0u) << json;
        const std::string rest = c.expectedRest;
        ASSERT_GE(json.size(), rest.size());
        EXPECT_EQ(json.substr(json.size() - rest.size()), rest) << json;
        // Every leaf is a JSON string: the port too.
        const auto parsed = nlohmann::json::parse(json);
        EXPECT_TRUE(parsed.at("agentPort").is_string());
        EXPECT_EQ(parsed.contains("guid"), c.guid.has_value());
        EXPECT_EQ(json.rfind("{\"firstInventory\":{", 0) == 0, c.firstInventory);
    }
}

struct AnswerCase {
    const char* name;
    const char* json;
    std::uint16_t brokerPort;
    bool status;
    bool local;
    bool remote;
};

TEST(RegisterResponse, ReadsEveryMemberWithItsDefault) {
    const AnswerCase cases[] = {
        {"empty answer", R"({})", 1883, true, false, false},
        {"port read", R"({"brokerPort":"8883"})", 8883, true, false, false},
        {"port not a number", R"({"brokerPort":"abc"})", 1883, true, false, false},
        {"port above 16 bits", R"({"brokerPort":"70000"})", 1883, true, false, false},
        {"status false", R"({"status":"false"})", 1883, false, false, false},
        {"status zero", R"({"status":"0"})", 1883, false, false, false},
        {"status boolean false", R"({"status":false})", 1883, false, false, false},
        {"status one", R"({"status":"1"})", 1883, true, false, false},
        {"status yes", R"({"status":"yes"})", 1883, true, false, false},
        {"local null", R"({"localMessaging":null})", 1883, true, false, false},
        {"local empty object", R"({"localMessaging":{}})", 1883, true, true, false},
        {"remote null without local", R"({"remoteMessaging":null})", 1883, true, false, false},
        {"remote read on its own", R"({"localMessaging":null,"remoteMessaging":{"type":1,"metaData":"m"}})", 1883, true,
         false, true},
    };
    TestRoot root;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RegisterResponse response(TreeOf(c.json));
        EXPECT_EQ(response.brokerPort, c.brokerPort);
        ASSERT_TRUE(response.status.has_value());
        EXPECT_EQ(*response.status, c.status);
        EXPECT_EQ(response.localMessaging.has_value(), c.local);
        EXPECT_EQ(response.remoteMessaging.has_value(), c.remote);
        EXPECT_TRUE(response.token.empty());
        EXPECT_FALSE(response.updateTaskMqtt);
        EXPECT_FALSE(response.isEnableServerNotification);
    }
}

TEST(RegisterResponse, ReadsTextsAndFlagsAndWritesItsLogTree) {
    TestRoot root;
    const RegisterResponse response(TreeOf(
        R"({"brokerIp":"10.0.0.1","token":"t","guid":"g","topic":"a\/b","responseTopic":"r","updateTaskMqtt":"true",)"
        R"("isEnableServerNotification":"1","serverNotificationUrl":"https:\/\/n","remoteMessaging":{"type":"2","metaData":"x"}})"));
    EXPECT_EQ(response.brokerIp, "10.0.0.1");
    EXPECT_EQ(response.topic, "a/b");
    EXPECT_EQ(response.responseTopic, "r");
    EXPECT_TRUE(response.updateTaskMqtt);
    EXPECT_TRUE(response.isEnableServerNotification);
    EXPECT_EQ(response.serverNotificationUrl, "https://n");

    const RegisterResponse defaults;
    const auto log = nlohmann::json::parse(Korvel::Common::CompactJson(static_cast<ptree>(defaults)));
    EXPECT_EQ(log.at("status"), "true");
    EXPECT_EQ(log.at("brokerPort"), "0");
    EXPECT_FALSE(log.contains("localMessaging"));

    RegisterResponse withLocal;
    withLocal.localMessaging = MqttConnectionInfo{"b", "1883", "g", "t", "r", true, true};
    std::ostringstream text;
    text << withLocal;
    const auto written = nlohmann::json::parse(text.str());
    ASSERT_TRUE(written.at("localMessaging").is_string());
    EXPECT_EQ(nlohmann::json::parse(written.at("localMessaging").get<std::string>()).at("port"), "1883");
}

TEST(MqttConnectionInfo, DeserializeTakesThePortAsNumberAndTheStoredGuid) {
    TestRoot root;
    LogAtLevel(5);
    std::filesystem::create_directories(root.ServiceDir("data"));
    std::ofstream(root.ServiceDir("data") / "guid.bin") << "stored-guid";

    const auto read = MqttConnectionInfo::Deserialize(
        nlohmann::json::parse(R"({"broker":"b","port":1883,"topic":"t","messaging":true})"));
    EXPECT_EQ(read.broker, "b");
    EXPECT_EQ(read.port, "1883");
    EXPECT_EQ(read.topic, "t");
    EXPECT_TRUE(read.messaging);
    EXPECT_EQ(read.guid, "stored-guid");
    EXPECT_TRUE(read.responseTopic.empty());
    EXPECT_FALSE(read.updateTaskMqtt);
    EXPECT_EQ(read.ConvertToJson().at("port"), "1883");

    const auto textPort = MqttConnectionInfo::Deserialize(nlohmann::json::parse(R"({"broker":"b","port":"1883"})"));
    EXPECT_EQ(textPort.broker, "b");
    EXPECT_TRUE(textPort.port.empty());
    EXPECT_TRUE(textPort.guid.empty());
    EXPECT_EQ(FindLogLines(root.LogFile(), "Deserialize MqttConnectionInfo Error: ").size(), 1u);

    EXPECT_EQ(MqttConnectionInfo::Deserialize(nlohmann::json()), MqttConnectionInfo());
}

}  // namespace
