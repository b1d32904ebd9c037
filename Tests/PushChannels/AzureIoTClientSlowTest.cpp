#include "Tests/PushChannels/IoTHubFixture.h"

using namespace Korvel::CORE;
using namespace Korvel::Testing;

namespace {

TEST_F(IoTHubTest, RetriesEndAfterTheWindowWithOneCallback) {
    StartHub();
    AzureIoTClient::Timings timings;
    timings.retryWindow = 3s;
    MakeChannel(ConnectionString(), timings);
    ConnectChannel();
    broker->Kill();
    ASSERT_TRUE(
        WaitForAgentLog(root.LogFile(), "IoT Hub: SDK retry policy exhausted. Triggering re-registration.", 1, 15s));
    EXPECT_TRUE(WaitUntil([&] { return lost == 1; }));
    const std::size_t connections = broker->CountLog(" as G-1 ");
    broker->Start();
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(broker->CountLog(" as G-1 "), connections);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(Logged("IoT Hub: SDK retry policy exhausted."), 1u);
    EXPECT_FALSE(channel->IsConnected());
}

TEST_F(IoTHubTest, TokenIsRenewedAtEightyPercentOfItsLifetime) {
    FixWallClock();
    const std::int64_t start = WallSeconds();
    StartHub({{DEVICE_USER, PythonSasToken(HUB_KEY, start + 3600)}, {"hub", "hub-secret"}});
    MakeChannel(ConnectionString());
    ConnectChannel();
    root.clock->Set(std::chrono::system_clock::time_point(std::chrono::seconds(start + 2880)));
    ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "IoT Hub: SAS token expired. SDK is reconnecting with new token."));
    broker->ReplaceUsers({{DEVICE_USER, PythonSasToken(HUB_KEY, start + 2880 + 3600)}, {"hub", "hub-secret"}});
    ASSERT_TRUE(broker->WaitForLog(" as G-1 ", 2, 15s)) << Dump();
    ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "Connected to Azure IoT Hub", 2));
    EXPECT_TRUE(WaitUntil([&] { return channel->IsConnected(); }));
}

}  // namespace
