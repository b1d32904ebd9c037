// The in-memory texts of the communication settings as the client manager and the loader fill them.
#include "Base/Common/Entities/Configuration/AgentConfigurationInfo.h"
#include "Tests/Support/FakeCommunicationLoader.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

namespace {

using Korvel::Common::AgentConfigurationInfo;
using Korvel::Testing::FakeCommunicationLoader;
using Korvel::Testing::FakeNodeSelector;

AgentConfigurationInfo Profile() {
    AgentConfigurationInfo configuration;
    configuration =
        std::string(R"({"profile":1,"communication":{"port":1,"serverAddress":["https://a","https://b"]}})");
    return configuration;
}

TEST(CommunicationLoaderContract, FrontAddressIsUsedAndReplacedByItsStoredNode) {
    Korvel::Testing::TestRoot root;
    FakeCommunicationLoader loader;
    loader.serverData["https://a"] = {"https://node-a", "tenant-a"};
    FakeNodeSelector client(loader);
    client.Set(Profile().communication);
    const auto& info = client.Info();
    EXPECT_EQ(info.serverAddressInUse, "https://node-a");
    EXPECT_EQ(info.configuredServerAddress, "https://a");
    EXPECT_EQ(info.tenantAlias, "tenant-a");
    EXPECT_EQ(info.communicationNodeAddress, "https://node-a");
    // The profile's own fields travel unchanged.
    EXPECT_EQ(info.serverAddress, Profile().communication.serverAddress);
}

TEST(CommunicationLoaderContract, FailedNodeGoesToTheBackOfTheQueue) {
    Korvel::Testing::TestRoot root;
    FakeCommunicationLoader loader;
    FakeNodeSelector client(loader);
    client.Set(Profile().communication);
    EXPECT_EQ(client.Info().serverAddressInUse, "https://a");
    client.SelectNextConserverInList(false);
    EXPECT_EQ(client.Info().serverAddressInUse, "https://b");
    EXPECT_EQ(client.Info().configuredServerAddress, "https://b");
    EXPECT_EQ(client.Info().serverAddress.front(), "https://b");
    EXPECT_EQ(client.Info().serverAddress.back(), "https://a");
    EXPECT_TRUE(client.Info().tenantAlias.empty());
    client.SelectNextConserverInList(true);
    EXPECT_EQ(client.Info().serverAddressInUse, "https://b");
}

TEST(CommunicationLoaderContract, EmptyQueueLeavesTheLoaderAlone) {
    Korvel::Testing::TestRoot root;
    FakeCommunicationLoader loader;
    FakeNodeSelector client(loader);
    AgentConfigurationInfo configuration;
    client.Set(configuration.communication);
    EXPECT_TRUE(loader.GetCurrentInfo().serverAddressInUse.empty());
    EXPECT_TRUE(client.Info().serverAddressInUse.empty());
}

}  // namespace
