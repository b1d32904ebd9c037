#include "Base/Common/DataAccess/Schemas/ServerDataSchema.h"
#include "Base/Common/DataAccess/ServerData.h"
#include "Tests/DataTables/DataTablesFixture.h"

namespace {

using Korvel::Common::V2::ServerData;
using Korvel::Common::V2::ServerDataSchema;

class ServerDataTest : public Korvel::Testing::DataTablesTest {
protected:
    void SetUp() override {
        DataTablesTest::SetUp();
        ASSERT_TRUE(ServerDataSchema::CreateServerDataTables());
    }
};

TEST_F(ServerDataTest, MissingNodeGivesNothing) {
    EXPECT_EQ(ServerData().GetCommunicationsNode("https://nowhere"), std::nullopt);
    EXPECT_EQ(ServerData().GetTenant("https://nowhere"), std::nullopt);
}

TEST_F(ServerDataTest, SecondSaveOfANodeReplacesItsPair) {
    ASSERT_TRUE(ServerData().SaveServerData("https://a", "node-1", "tenant-1"));
    ASSERT_TRUE(ServerData().SaveServerData("https://a", "node-2", "tenant-2"));
    EXPECT_EQ(Sql("SELECT count(*), communication_node, tenant FROM SERVER_DATA"), "1|node-2|tenant-2");
    EXPECT_EQ(ServerData().GetCommunicationsNode("https://a"), "node-2");
    EXPECT_EQ(ServerData().GetTenant("https://a"), "tenant-2");
}

TEST_F(ServerDataTest, EmptyTenantReadsBackAsPresentAndEmpty) {
    ASSERT_TRUE(ServerData().SaveServerData("https://a", "node", ""));
    EXPECT_EQ(Sql("SELECT typeof(tenant) FROM SERVER_DATA"), "text");
    EXPECT_EQ(ServerData().GetTenant("https://a"), std::optional<std::string>(""));
}

TEST_F(ServerDataTest, QuotesInNodesRoundTripUnchanged) {
    const std::string node = "https://o'brien.example/x'); DROP TABLE SERVER_DATA;--";
    ASSERT_TRUE(ServerData().SaveServerData(node, "it's", "t\"1"));
    EXPECT_EQ(ServerData().GetCommunicationsNode(node), "it's");
    EXPECT_EQ(ServerData().GetTenant(node), "t\"1");
    EXPECT_EQ(Sql("SELECT original_node FROM SERVER_DATA"), node);
}

TEST_F(ServerDataTest, NullColumnsReadAsNoValue) {
    Sql("INSERT INTO SERVER_DATA (original_node) VALUES ('https://a')");
    EXPECT_EQ(ServerData().GetCommunicationsNode("https://a"), std::nullopt);
    EXPECT_EQ(ServerData().GetTenant("https://a"), std::nullopt);
    EXPECT_TRUE(Logged("ERR").empty());
}

TEST_F(ServerDataTest, CreatingTheTableAgainKeepsTheRows) {
    ASSERT_TRUE(ServerData().SaveServerData("https://a", "node", "tenant"));
    EXPECT_TRUE(ServerDataSchema::CreateServerDataTables());
    EXPECT_EQ(ServerData().GetCommunicationsNode("https://a"), "node");
}

}  // namespace

#include "Base/Common/Communication/CommunicationLoader.h"

namespace {

TEST_F(ServerDataTest, CommunicationLoaderFillsTheSettingsFromTheNodeTable) {
    ASSERT_TRUE(ServerData().SaveServerData("https://conserver.example", "https://node-7.example", "acme"));
    Korvel::Common::CommunicationLoader loader(std::make_shared<ServerData>());

    Korvel::Common::CommunicationsInfo settings;
    settings.serverAddressInUse = "https://conserver.example";
    loader.Set(settings);
    const auto current = loader.GetCurrentInfo();
    EXPECT_EQ(current.configuredServerAddress, "https://conserver.example");
    EXPECT_EQ(current.communicationNodeAddress, "https://node-7.example");
    EXPECT_EQ(current.tenantAlias, "acme");
    EXPECT_EQ(current.serverAddressInUse, "https://node-7.example");

    // An address without a stored node keeps itself in use, with no tenant.
    settings.serverAddressInUse = "https://other.example";
    loader.Set(settings);
    const auto other = loader.GetCurrentInfo();
    EXPECT_EQ(other.serverAddressInUse, "https://other.example");
    EXPECT_EQ(other.communicationNodeAddress, "");
    EXPECT_EQ(other.tenantAlias, "");
}

}  // namespace
