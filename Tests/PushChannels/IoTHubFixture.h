#pragma once

#include "CORE/CommunicationSystem/Client/AZUREIOT/AzureIoTClient.h"

#include "Tests/PushChannels/BrokerTestBase.h"
#include "Tests/Support/ManagementServer.h"
#include "Tests/Support/MosquittoBroker.h"
#include "Tests/Support/PeerProcess.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace Korvel::Testing {

using namespace std::chrono_literals;
using Korvel::CORE::AzureIoTClient;

/// The hub's TLS listener presents the test PKI; the channels trust its CA as a deployment trusts its own.
inline const bool g_trustTestCa = [] {
    TrustTestCa();
    return true;
}();

inline const std::string HUB_KEY = Base64Encode("secret-key-for-tests");
inline const std::string DEVICE_USER = "localhost/G-1/?api-version=2021-04-12";
inline const std::string DEVICE_TOPIC =
    "devices/G-1/messages/devicebound/%24.mid=1&%24.to=%2Fdevices%2FG-1%2Fmessages%2FdeviceBound";
inline const std::string HUB_ACL =
    "pattern read devices/%c/messages/devicebound/#\n\nuser hub\ntopic write devices/#\n";

/// The SAS token as Python's standard library computes it, for a key and an expiry in seconds.
inline std::string PythonSasToken(const std::string& key, std::int64_t expiry) {
    const std::string script = R"(
import base64, hashlib, hmac, sys, urllib.parse
host, device, key, se = sys.argv[1:]
r = urllib.parse.quote(host + "/devices/" + device, safe="")
sig = base64.b64encode(hmac.new(base64.b64decode(key), (r + "\n" + se).encode(), hashlib.sha256).digest()).decode()
print("SharedAccessSignature sr=" + r + "&sig=" + urllib.parse.quote(sig, safe="") + "&se=" + se, end="")
)";
    std::string output;
    EXPECT_EQ(RunProgram({"/usr/bin/python3", "-c", script, "localhost", "G-1", key, std::to_string(expiry)}, &output),
              0)
        << output;
    return output;
}

/// The IoT Hub stand-in (mosquitto over TLS on 127.0.0.1 and ::1, an ACL for the device and the hub
/// user) and one channel for device G-1.
class IoTHubTest : public BrokerTestBase {
protected:
    void TearDown() override { channel.reset(); }

    /// Real sleeps, the platform's wall clock fixed: the token's expiry is known to the test.
    void FixWallClock() {
        auto services = Korvel::Common::Platform::Current();
        services.clock = root.clock;
        services.sleeper = Korvel::Common::Platform::HostServices().sleeper;
        Korvel::Common::Platform::Replace(services);
    }
    std::int64_t WallSeconds() const {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   Korvel::Common::Platform::Clock().Now().time_since_epoch())
            .count();
    }

    void StartHub(const std::vector<std::pair<std::string, std::string>>& users = {},
                  const std::string& cert = "server") {
        MosquittoBroker::Options options;
        options.folder = root.Root() / "hub";
        options.allowAnonymous = users.empty();
        options.tlsCertName = cert;
        options.users = users;
        options.acl = HUB_ACL;
        broker = std::make_unique<MosquittoBroker>(options);
    }

    std::string ConnectionString(const std::string& key = HUB_KEY) const {
        return "HostName=localhost;DeviceId=G-1;SharedAccessKey=" + key;
    }

    void MakeChannel(const std::string& connectionString, AzureIoTClient::Timings timings = {}) {
        timings.port = broker ? broker->Port() : FreeLoopbackPort();
        channel = std::make_unique<AzureIoTClient>(connectionString, recorder.Notify(), recorder.Installer(), timings);
        channel->SetConnectionLostCallback([this] { ++lost; });
    }
    /// Initialize and ListenForMessages, then waits for the subscription at the hub.
    void ConnectChannel(std::size_t subscriptions = 1) {
        ASSERT_TRUE(channel->Initialize());
        channel->ListenForMessages();
        ASSERT_TRUE(broker->WaitForLog("G-1 1 devices/G-1/messages/devicebound/#", subscriptions)) << Dump();
        ASSERT_TRUE(WaitUntil([&] { return channel->IsConnected(); }));
    }
    int HubPublish(const std::string& message) const {
        return broker->Publish(DEVICE_TOPIC, message, 1, {"-i", "hub-sender", "-u", "hub", "-P", "hub-secret"});
    }

    std::atomic<int> lost{0};
    std::unique_ptr<AzureIoTClient> channel;
};

}  // namespace Korvel::Testing
