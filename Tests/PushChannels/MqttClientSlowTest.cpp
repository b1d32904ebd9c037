#include "Tests/PushChannels/MqttChannelFixture.h"

#include <nlohmann/json.hpp>

using namespace Korvel::CORE;
using namespace Korvel::Testing;

namespace {

struct AcknowledgementCase {
    std::string name;
    bool updateTaskMqtt;
    std::string responseTopic;
    std::string message;
    bool throwOnNotify;
    std::string line;  // an agent line that must be logged; empty for none
    bool acknowledged;
};

TEST_F(MqttClientTest, AcknowledgementTable) {
    StartBroker();
    const std::vector<AcknowledgementCase> cases = {
        {"NotRequired", false, ACK_TOPIC, TaskMessage(), false, "The server does not require notifications", false},
        {"EmptyResponseTopic", true, "", TaskMessage(), false, "It is not possible to send response to empty topic",
         false},
        {"NotJson", true, ACK_TOPIC, "not json", false, "TaskInfo tree is not valid", false},
        {"HandlerThrows", true, ACK_TOPIC, TaskMessage(), true, "Error processing pushed task: task handler failed",
         true},
        {"InvalidTaskStillAcknowledged", true, ACK_TOPIC, R"({"type":32027,"value":100,"status":0})", false,
         "Task value is invalid (100)", true},
    };
    std::size_t subscriptions = 0;
    std::size_t agentPublishes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = Info();
        info.updateTaskMqtt = c.updateTaskMqtt;
        info.responseTopic = c.responseTopic;
        recorder.throwOnNotify = c.throwOnNotify;
        MakeChannel(info);
        StartAndSubscribe(++subscriptions);
        const std::size_t before = Logged("Notify status : ");
        ASSERT_EQ(broker->Publish(TASK_TOPIC, c.message, 1), 0);
        ASSERT_TRUE(WaitForAgentLog(root.LogFile(), c.line));
        if (c.acknowledged) {
            ++agentPublishes;
            EXPECT_TRUE(broker->WaitForLog("Received PUBLISH from G-1 (d0, q2, r0", agentPublishes));
        }
        // The ack task runs on the worker after the processing; let it pass before counting.
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(broker->CountLog("Received PUBLISH from G-1"), agentPublishes);
        EXPECT_EQ(Logged("Notify status : ") - before, c.message == "not json" ? 0u : 1u);
        channel.reset();
    }
}

TEST_F(MqttClientTest, BlockedChannelDropsTasksAcrossReconnection) {
    StartBroker();
    MakeChannel(Info());
    channel->SetBlocked(true);
    StartAndSubscribe();
    ASSERT_EQ(broker->Publish(TASK_TOPIC, TaskMessage(), 1), 0);
    ASSERT_TRUE(
        WaitForAgentLog(root.LogFile(), "It is not possible to process tasks beacuse the Agent is not registered"));
    channel->Start();
    ASSERT_TRUE(broker->WaitForLog("G-1 1 " + TASK_TOPIC, 2));
    ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "SubAck received", 2));
    ASSERT_EQ(broker->Publish(TASK_TOPIC, TaskMessage(), 1), 0);
    ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "It is not possible to process tasks beacuse", 2));
    EXPECT_EQ(recorder.Count(), 0u);
    EXPECT_EQ(broker->CountLog("Received PUBLISH from G-1"), 0u);
    channel->SetBlocked(false);
    ASSERT_EQ(broker->Publish(TASK_TOPIC, TaskMessage(), 1), 0);
    EXPECT_TRUE(WaitUntil([&] { return recorder.Count() == 1; }));
}

TEST_F(MqttClientTest, RegistrationModeTriesEightTimesAndAnAcceptedConnectionResetsTheCount) {
    StartBroker();
    MakeChannel(Info(), {200ms});
    StartAndSubscribe();
    broker->Kill();
    ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "Reconnecting MQTT [3/8]"));
    broker->Start();
    ASSERT_TRUE(broker->WaitForLog("G-1 1 " + TASK_TOPIC, 2)) << Dump();
    ASSERT_TRUE(WaitUntil([&] { return channel->ReconnectionCount() == 0; }));
    const std::size_t afterFirst = Logged("Scheduling MQTT client reconnection");
    EXPECT_GE(afterFirst, 3u);
    broker->Kill();
    ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "Reconnecting MQTT [8/8]", 2 - (afterFirst >= 8 ? 0 : 1)));
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(Logged("Scheduling MQTT client reconnection"), afterFirst + 8);
    for (int i = 1; i <= 8; ++i) EXPECT_GE(Logged("Reconnecting MQTT [" + std::to_string(i) + "/8]"), 1u) << i;
    EXPECT_EQ(Logged("Reconnecting MQTT [9/8]"), 0u);
    // Given up: the broker back is not contacted until Start.
    const std::size_t connections = broker->CountLog(" as G-1 ");
    broker->Start();
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(broker->CountLog(" as G-1 "), connections);
    channel->Start();
    EXPECT_TRUE(broker->WaitForLog(" as G-1 ", connections + 1)) << Dump();
}

TEST_F(MqttClientTest, MessagingModeRetriesWithoutLimitAndResubscribes) {
    StartBroker();
    auto info = Info();
    info.messaging = true;
    MakeChannel(info, {100ms});
    EXPECT_TRUE(channel->IsMessaging());
    StartAndSubscribe();
    broker->Kill();
    ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "Reconnecting MQTT [10/8]", 1, 20s));
    broker->Start();
    ASSERT_TRUE(broker->WaitForLog("G-1 1 " + TASK_TOPIC, 1)) << Dump();
    ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "SubAck received", 2));
    ASSERT_EQ(broker->Publish(TASK_TOPIC, TaskMessage(), 1), 0);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == 1; }));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(recorder.Count(), 1u);
}

TEST_F(MqttClientTest, InjectedKeepAliveIsSentToTheBroker) {
    StartBroker();
    MqttClient::Timings timings;
    timings.keepAlive = 2s;
    MakeChannel(Info(), timings);
    StartAndSubscribe();
    EXPECT_TRUE(broker->CountLog("(p2, c1, k2)") == 1u) << Dump();
    EXPECT_TRUE(broker->WaitForLog("Received PINGREQ from G-1", 1, 3s)) << Dump();
}

}  // namespace
