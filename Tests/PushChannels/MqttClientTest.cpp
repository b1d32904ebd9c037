#include "Tests/PushChannels/MqttChannelFixture.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Korvel::CORE;
using namespace Korvel::Testing;

namespace {

TEST_F(MqttClientTest, ConnectsSubscribesProcessesOnItsThreadAndAcknowledges) {
    StartBroker();
    MakeChannel(Info());
    StartAndSubscribe();
    const auto connected = broker->LogLines();
    bool seen = false;
    for (const auto& line : connected) {
        if (line.rfind("New client connected from 127.0.0.1:", 0) != 0) continue;
        seen = true;
        EXPECT_NE(line.find(" as G-1 (p2, c1, k180)."), std::string::npos) << line;
        EXPECT_EQ(line.find("u'"), std::string::npos) << line;
    }
    EXPECT_TRUE(seen) << Dump();
    EXPECT_EQ(Logged("Mqtt connected!"), 1u);
    EXPECT_EQ(Logged("SubAck received. packet_id: "), 1u);
    const auto subAck = FindLogLines(root.LogFile(), "SubAck received. packet_id: ");
    ASSERT_EQ(subAck.size(), 1u);
    EXPECT_NE(subAck[0].message.find(" subscribe success: at_least_once"), std::string::npos) << subAck[0].message;
    EXPECT_TRUE(channel->IsConnected());

    MosquittoSubscriber ack(*broker, "ack-reader", {"-q", "2", "-C", "1", "-W", "10", "-t", ACK_TOPIC});
    ASSERT_EQ(broker->Publish(TASK_TOPIC, TaskMessage(), 1), 0);
    const std::string output = ack.Finish();
    ASSERT_EQ(recorder.Count(), 1u);
    EXPECT_EQ(recorder.Calls()[0].actionCode, 504u);
    const auto raw = FindLogLines(root.LogFile(), "Get raw message task: ");
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_NE(raw[0].thread.find("TH:MqttConn"), std::string::npos) << raw[0].text;

    // Indented, every value a string, "status" 1, no "data", the rest as sent.
    EXPECT_NE(output.find("\n    \"type\""), std::string::npos) << output;
    const auto json = nlohmann::json::parse(output);
    EXPECT_EQ(json, (nlohmann::json{{"type", "32027"},
                                    {"value", "0"},
                                    {"status", "1"},
                                    {"id", "42"},
                                    {"timestamp", "1700000000123"},
                                    {"creationDate", "1700000000000"}}));
    ASSERT_TRUE(broker->WaitForLog("Received PUBLISH from G-1 (d0, q2, r0, m"));
    EXPECT_EQ(broker->CountLog("'" + ACK_TOPIC + "'"), 2u);  // the agent's publish and the delivery to the reader
    // Neither the message nor its Base64 parameter shows in the log.
    for (const auto& line : ReadLogLines(root.LogFile()))
        EXPECT_EQ(line.find(Base64Encode("7") + "\""), std::string::npos);
}

/// How the acknowledgement depends on the connection data and the message.
TEST_F(MqttClientTest, RefusedConnectionClosesOnceWithoutReconnection) {
    StartBroker(false);
    MakeChannel(Info(), {200ms});
    channel->Start();
    ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "Mqtt unable to connect not_authorized"));
    ASSERT_TRUE(WaitUntil([&] { return closes == 1; }));
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(Logged("Scheduling MQTT client reconnection"), 0u);
    EXPECT_EQ(broker->CountLog("disconnected, not authorised"), 1u) << Dump();
}

TEST_F(MqttClientTest, EmptyTopicClosesTheChannel) {
    StartBroker();
    auto info = Info();
    info.topic.clear();
    MakeChannel(info);
    channel->Start();
    ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "Mqtt: Cannot find a valid client or topic"));
    ASSERT_TRUE(WaitUntil([&] { return closes == 1; }));
}

TEST_F(MqttClientTest, CleanSessionLosesTasksSentWhileNoChannelExists) {
    StartBroker();
    MakeChannel(Info());
    StartAndSubscribe();
    channel.reset();
    ASSERT_TRUE(broker->WaitForLog("Client G-1 disconnected."));
    ASSERT_EQ(broker->Publish(TASK_TOPIC, TaskMessage(), 1), 0);
    MakeChannel(Info());
    StartAndSubscribe(2);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(recorder.Count(), 0u);
}

TEST_F(MqttClientTest, ErrorOfAReplacedClientSchedulesNothing) {
    MakeChannel(Info(), {10s});  // nobody listens on the port
    channel->Start();
    channel->Start();
    ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "Reconnecting MQTT [1/8]"));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Logged("Scheduling MQTT client reconnection"), 1u);
    EXPECT_EQ(Logged("Reconnecting MQTT [1/8]"), 1u);
}

/// A loopback listener that answers every connection in its own way, for brokers that are not.
class BadPeer {
public:
    explicit BadPeer(std::string reply) : _reply(std::move(reply)) {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length);
        listen(_fd, 8);
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] {
            for (;;) {
                const int client = accept(_fd, nullptr, nullptr);
                if (client < 0) return;
                char buffer[256];
                (void)!read(client, buffer, sizeof buffer);
                if (!_reply.empty()) (void)!write(client, _reply.data(), _reply.size());
                close(client);
            }
        });
    }
    ~BadPeer() {
        shutdown(_fd, SHUT_RDWR);
        close(_fd);
        _thread.join();
    }
    unsigned short Port() const { return _port; }

private:
    std::string _reply;
    int _fd = -1;
    unsigned short _port = 0;
    std::thread _thread;
};

TEST_F(MqttClientTest, BadBrokersFollowTheReconnectionRule) {
    BadPeer closing("");
    BadPeer http("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> cases = {
        {"EmptyBroker", {"", "1883"}},
        {"Unresolvable", {"broker.invalid", "1883"}},
        {"PortNotNumber", {"127.0.0.1", "abc"}},
        {"ClosesInHandshake", {"127.0.0.1", std::to_string(closing.Port())}},
        {"AnotherServer", {"127.0.0.1", std::to_string(http.Port())}},
    };
    std::size_t scheduled = 0;
    for (const auto& [name, address] : cases) {
        SCOPED_TRACE(name);
        auto info = Info();
        info.broker = address.first;
        info.port = address.second;
        MakeChannel(info, {10s});
        channel->Start();
        EXPECT_TRUE(WaitForAgentLog(root.LogFile(), "Scheduling MQTT client reconnection", ++scheduled, 15s));
        EXPECT_FALSE(channel->IsConnected());
        channel.reset();
    }
}

/// Only topics that match the subscription reach the processing (the sender is not checked).
TEST_F(MqttClientTest, OnlySubscribedTopicsAreProcessed) {
    struct Case {
        std::string filter;
        std::string topic;
        bool processed;
    };
    const std::vector<Case> cases = {
        {TASK_TOPIC, TASK_TOPIC, true},
        {TASK_TOPIC, "agents/G-2/tasks", false},
        {"agents/+/tasks", TASK_TOPIC, true},
        {"agents/+/tasks", "agents/G-1/x/tasks", false},
        {"agents/#", TASK_TOPIC, true},
        {"agents/#", "agents", true},
        {"#", "$SYS/broker", false},
        {"agents/G-1", TASK_TOPIC, false},
        {"agents/G-1/tasks/#", TASK_TOPIC, true},
        {"+/+", "a/b", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter + " " + c.topic);
        EXPECT_EQ(MqttTopicMatches(c.filter, c.topic), c.processed);
        auto info = Info();
        info.topic = c.filter;
        info.updateTaskMqtt = false;
        const std::size_t before = recorder.Count();
        const std::size_t invalid = Logged("Invalid topic currentTopic ");
        MakeChannel(info);
        channel->OnPublish(false, 1, false, std::nullopt, c.topic, TaskMessage());
        EXPECT_EQ(recorder.Count() - before, c.processed ? 1u : 0u);
        EXPECT_EQ(Logged("Invalid topic currentTopic ") - invalid, c.filter == c.topic ? 0u : 1u);
    }
}

/// A message above the pushed-message limit is refused before it is read, with one ERR line that
/// gives its size; a message at the limit and the next task are processed.
TEST_F(MqttClientTest, OversizedMessagesAreRefusedUnreadAndTheChannelGoesOn) {
    setenv(RemoteTaskProcessor::MESSAGE_LIMIT_SETTING, "2048", 1);
    StartBroker();
    MakeChannel(Info());
    unsetenv(RemoteTaskProcessor::MESSAGE_LIMIT_SETTING);
    StartAndSubscribe();
    // Valid JSON either way: only its size keeps it out.
    const std::string atLimit = TaskMessage(41) + std::string(2048 - TaskMessage(41).size(), ' ');
    const std::string over = TaskMessage(42) + std::string(4000, ' ');
    ASSERT_EQ(broker->Publish(TASK_TOPIC, over, 1), 0);
    ASSERT_EQ(broker->Publish(TASK_TOPIC, atLimit, 1), 0);
    ASSERT_EQ(broker->Publish(TASK_TOPIC, TaskMessage(43), 1), 0);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == 2; })) << Dump();
    const auto refused = FindLogLines(root.LogFile(), "pushed message of ");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].level, "ERR");
    EXPECT_NE(refused[0].message.find("Mqtt: pushed message of " + std::to_string(over.size()) +
                                      " bytes refused, the limit is 2048 bytes"),
              std::string::npos)
        << refused[0].message;
    EXPECT_EQ(Logged("Mqtt publish received"), 2u);  // the refused one was never described
    // A direct delivery of the same size is refused the same way.
    channel->OnPublish(false, 1, false, std::nullopt, TASK_TOPIC, over);
    EXPECT_EQ(recorder.Count(), 2u);
    EXPECT_EQ(Logged("pushed message of "), 2u);
}

TEST(RemoteTaskProcessorLimit, SettingGivesTheLimitElseOneMebibyte) {
    const std::pair<const char*, std::size_t> cases[] = {
        {nullptr, 1048576}, {"", 1048576}, {"4096", 4096}, {"0", 1048576}, {"-1", 1048576}, {"12kB", 1048576}, {"1", 1},
    };
    for (const auto& [value, limit] : cases) {
        if (value != nullptr)
            setenv(RemoteTaskProcessor::MESSAGE_LIMIT_SETTING, value, 1);
        else
            unsetenv(RemoteTaskProcessor::MESSAGE_LIMIT_SETTING);
        EXPECT_EQ(RemoteTaskProcessor::ConfiguredMessageLimit(), limit) << (value ? value : "unset");
    }
    unsetenv(RemoteTaskProcessor::MESSAGE_LIMIT_SETTING);
    EXPECT_TRUE(RemoteTaskProcessor::AdmitsSize(1048576, RemoteTaskProcessor::DEFAULT_MESSAGE_LIMIT, "Mqtt"));
    EXPECT_FALSE(RemoteTaskProcessor::AdmitsSize(1048577, RemoteTaskProcessor::DEFAULT_MESSAGE_LIMIT, "Mqtt"));
}

}  // namespace
