#include "Base/Common/Configurations/HelvioChannelKey.h"
#include "Base/Common/Configurations/HelvioConfigurationClient.h"
#include "Base/Common/Configurations/HelvioConfigurationServer.h"
#include "Tests/IO/IoTestHelpers.h"
#include "Tests/IO/TestPeer.h"

#include <gtest/gtest.h>

#include <chrono>

using Korvel::Common::Configurations::ConfigurationMessage;
using Korvel::Common::Configurations::HelvioConfigurationClient;
using Korvel::Common::Configurations::HelvioConfigurationServer;
using Korvel::Testing::CountLog;
using Korvel::Testing::LogAtLevel;
using Korvel::Testing::TestRoot;
using Korvel::Testing::WaitFor;

// The real retry interval and deadline: about one try a second for two minutes, then the drop.
TEST(LoopbackChannelRealTime, AnUndeliverableMessageIsTriedEverySecondForTwoMinutes) {
    TestRoot root;
    root.UseHostClock();
    LogAtLevel("7");
    HelvioConfigurationClient client;
    client.StartClient(HelvioConfigurationServer::FIRST_PORT);  // nothing listens there
    ConfigurationMessage message;
    message.code = 3101;
    const auto start = std::chrono::steady_clock::now();
    client.SendMessageAsync(message);
    // Read every 200 ms: the detailed log grows all along, and reading it every millisecond for two
    // minutes kept a processor busy.
    ASSERT_TRUE(WaitFor([&] { return CountLog(root, "it was impossible to send message: ") == 1; },
                        std::chrono::seconds(140), std::chrono::milliseconds(200)));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::seconds(120));
    const auto tries = CountLog(root, "Message will be enqueued");
    EXPECT_GE(tries, 100u);
    EXPECT_LE(tries, 121u);
    EXPECT_EQ(client.Pending(), 0u);
}
