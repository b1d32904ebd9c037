#pragma once

#include "CORE/CommunicationSystem/Client/MQTT/MqttClient.h"

#include "Tests/PushChannels/BrokerTestBase.h"
#include "Tests/Support/MosquittoBroker.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace Korvel::Testing {

using namespace std::chrono_literals;
using Korvel::CORE::MqttClient;
using Korvel::CORE::MqttConnectionInfo;

inline const std::string TASK_TOPIC = "agents/G-1/tasks";
inline const std::string ACK_TOPIC = "agents/G-1/ack";

class MqttClientTest : public BrokerTestBase {
protected:
    void TearDown() override { channel.reset(); }

    void StartBroker(bool anonymous = true) {
        MosquittoBroker::Options options;
        options.folder = root.Root() / "broker";
        options.allowAnonymous = anonymous;
        broker = std::make_unique<MosquittoBroker>(options);
    }

    MqttConnectionInfo Info() const {
        MqttConnectionInfo info;
        info.broker = "127.0.0.1";
        info.port = std::to_string(broker ? broker->Port() : FreeLoopbackPort());
        info.guid = "G-1";
        info.topic = TASK_TOPIC;
        info.responseTopic = ACK_TOPIC;
        info.updateTaskMqtt = true;
        return info;
    }

    void MakeChannel(const MqttConnectionInfo& info, MqttClient::Timings timings = {}) {
        channel = std::make_unique<MqttClient>(
            recorder.Notify(), [this] { ++closes; }, recorder.Installer(), info, timings);
    }

    /// Starts the channel and waits for its subscription at the broker.
    void StartAndSubscribe(std::size_t subscriptions = 1) {
        channel->Start();
        ASSERT_TRUE(broker->WaitForLog("G-1 1 " + TASK_TOPIC, subscriptions)) << Dump();
        ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "SubAck received. packet_id: ", subscriptions));
    }

    std::atomic<int> closes{0};
    std::unique_ptr<MqttClient> channel;
};

}  // namespace Korvel::Testing
