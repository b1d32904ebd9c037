#include "Base/Common/Communication/CommunicationLoader.h"
#include "Base/Common/Communication/TimedMutexInfo.h"
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/Schemas/ServerDataSchema.h"
#include "Base/Common/DataAccess/ServerData.h"
#include "Tests/IO/IoTestHelpers.h"
#include "Tests/IO/TestPeer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace std::chrono_literals;
using namespace Korvel::Common;
using namespace Korvel::Testing;

TEST(PacingLock, FirstIsImmediateAndEachNextWaitsFromTheEndOfThePrevious) {
    TestRoot root;
    auto pacing = std::make_shared<TimedMutexInfo>(15000ms);
    { TimedUniqueGuard first(pacing); }
    EXPECT_TRUE(root.sleeper->Sleeps().empty());
    root.clock->Advance(4000ms);
    {
        TimedUniqueGuard second(pacing);
        root.clock->Advance(2500ms);
    }  // waits 11 s, holds 2.5 s
    try {
        TimedUniqueGuard failing(pacing);
        throw std::runtime_error("exchange failed");
    } catch (const std::runtime_error&) {
    }
    root.clock->Advance(20000ms);
    { TimedUniqueGuard late(pacing); }
    const std::vector<std::chrono::milliseconds> expected = {11000ms, 15000ms};
    EXPECT_EQ(root.sleeper->Sleeps(), expected);
}

TEST(PacingLock, OneProcessWideInstanceOfFifteenSeconds) {
    TestRoot root;
    const auto a = TimedMutexInfoStorage::GetHttpMutex();
    EXPECT_EQ(a, TimedMutexInfoStorage::GetHttpMutex());
    EXPECT_EQ(a->interval, 15000ms);
}

TEST(PacingLock, TestSettingShortensTheGapOnlyToAWholeNumberWithinFifteenSeconds) {
    TestRoot root;
    const struct {
        const char* text;
        std::chrono::milliseconds interval;
    } cases[] = {
        {nullptr, 15000ms}, {"", 15000ms},   {"250", 250ms},  {"0", 0ms},        {"15000", 15000ms},
        {"15001", 15000ms}, {"-5", 15000ms}, {"2s", 15000ms}, {" 250", 15000ms}, {"99999999999999999999", 15000ms},
    };
    for (const auto& test : cases) {
        if (test.text)
            setenv(TimedMutexInfoStorage::HTTP_INTERVAL_SETTING, test.text, 1);
        else
            unsetenv(TimedMutexInfoStorage::HTTP_INTERVAL_SETTING);
        EXPECT_EQ(TimedMutexInfoStorage::HttpInterval(), test.interval) << (test.text ? test.text : "(unset)");
    }
    // Outside testing the setting is never read.
    setenv(TimedMutexInfoStorage::HTTP_INTERVAL_SETTING, "250", 1);
    unsetenv("KORVEL_TESTING");
    EXPECT_EQ(TimedMutexInfoStorage::HttpInterval(), 15000ms);
    setenv("KORVEL_TESTING", "1", 1);
    unsetenv(TimedMutexInfoStorage::HTTP_INTERVAL_SETTING);
}

namespace {

class FakeNodeTable : public IServerNodeTable {
public:
    std::map<std::string, std::pair<std::string, std::string>> rows;
    std::optional<std::string> GetCommunicationsNode(const std::string& address) override {
        auto it = rows.find(address);
        return it == rows.end() ? std::nullopt : std::optional(it->second.first);
    }
    std::optional<std::string> GetTenant(const std::string& address) override {
        auto it = rows.find(address);
        return it == rows.end() ? std::nullopt : std::optional(it->second.second);
    }
    bool SaveServerData(const std::string& address, const std::string& node, const std::string& tenant) override {
        rows[address] = {node, tenant};
        return true;
    }
};

class NodeTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        LogAtLevel("5");
        peer = std::make_unique<TestPeer>(TestPeer::Options{GetParam(), "server", {}, root.Root() / "peer.log"});
        nodes = std::make_shared<FakeNodeTable>();
        pacing = std::make_shared<TimedMutexInfo>(15000ms);
        loader = std::make_shared<CommunicationLoader>(nodes, pacing);
    }
    std::string Url(const std::string& path) const { return peer->BaseUrl() + path; }

    TestRoot root;
    std::unique_ptr<TestPeer> peer;
    std::shared_ptr<FakeNodeTable> nodes;
    std::shared_ptr<TimedMutexInfo> pacing;
    std::shared_ptr<CommunicationLoader> loader;
};

}  // namespace

TEST_P(NodeTest, LivenessTestUrlAndAnswers) {
    EXPECT_TRUE(loader->ValidateEndpointTest(Url("/body=true/Conserver")));
    EXPECT_TRUE(loader->ValidateEndpointTest(" " + Url("/body=%20TRUE%0A/Conserver/")));
    EXPECT_FALSE(loader->ValidateEndpointTest(Url("/body=false/CONSERVER//")));
    EXPECT_FALSE(loader->ValidateEndpointTest(Url("/body=1/Conserver")));
    EXPECT_FALSE(loader->ValidateEndpointTest(Url("/body=/Conserver")));
    EXPECT_FALSE(loader->ValidateEndpointTest(Url("/status=404/Conserver")));
    EXPECT_EQ(CountLog(root, "Exception validating endpoint: no 200 HTTP status code"), 1u);
    const auto requests = peer->Requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0]["path"], "/body=true/Conserver/CommunicationNodeV2/test");
    EXPECT_EQ(requests[1]["path"], "/body=%20TRUE%0A/Conserver/CommunicationNodeV2/test");
    EXPECT_EQ(requests[2]["path"], "/body=false/CONSERVER/CommunicationNodeV2/test");
    EXPECT_FALSE(TestPeer::HasHeader(requests[0], "X-KORVEL-TENANT-ALIAS"));
    EXPECT_EQ(TestPeer::Header(requests[0], "X_KORVEL_AGENT_VERSION").rfind("9.25.", 0), 0u);
    EXPECT_EQ(CountLog(root, "Endpoint test successful for: "), 2u);
    // Six guarded exchanges in a row: five waits of the whole interval (the fake clock moves only by them).
    EXPECT_EQ(root.sleeper->Sleeps().size(), 5u);
}

TEST_P(NodeTest, NonConserverPathsMakeNoRequestAndTakeNoLock) {
    EXPECT_FALSE(loader->ValidateEndpointTest(Url("/api")));
    EXPECT_FALSE(loader->ValidateEndpointTest(peer->BaseUrl()));
    EXPECT_FALSE(loader->ValidateEndpointTest("not a url"));
    EXPECT_TRUE(peer->Requests().empty());
    { TimedUniqueGuard probe(pacing); }
    EXPECT_TRUE(root.sleeper->Sleeps().empty());
    EXPECT_EQ(CountLog(root, "Path is not a conserver endpoint: /api"), 1u);
}

TEST_P(NodeTest, StoredNodeReplacesTheAddressAndItsTenantIsSent) {
    loader->SetServerAddress("https://configured.invalid/Conserver");
    EXPECT_EQ(loader->GetCurrentState().serverAddressInUse, "https://configured.invalid/Conserver");
    nodes->rows["https://configured.invalid/Conserver"] = {Url("/body=true/Conserver"), "acme"};
    loader->SetServerAddress("https://configured.invalid/Conserver");
    auto state = loader->GetCurrentState();
    EXPECT_EQ(state.serverAddressInUse, Url("/body=true/Conserver"));
    EXPECT_EQ(state.configuredServerAddress, "https://configured.invalid/Conserver");
    EXPECT_EQ(loader->GetCurrentState().serverAddressInUse, Url("/body=true/Conserver"));
    EXPECT_TRUE(loader->ValidateEndpointTest(state.serverAddressInUse));
    EXPECT_TRUE(loader->ValidAddress());
    const auto requests = peer->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(TestPeer::Header(requests[0], "X-KORVEL-TENANT-ALIAS"), "acme");
}

TEST_P(NodeTest, RoutingReply) {
    EXPECT_FALSE(loader->ProcessResponse(""));
    EXPECT_FALSE(loader->ProcessResponse(R"({"url":"https://node.invalid/x"})"));
    EXPECT_EQ(CountLog(root, "Failed to get Tenat"), 1u);
    EXPECT_EQ(CountLog(root, "Failed to get url"), 1u);
    EXPECT_FALSE(loader->ProcessResponse(R"({"tenant":"t","url":7})"));
    EXPECT_THROW(loader->ProcessResponse("{broken"), std::exception);
    EXPECT_TRUE(loader->ProcessResponse(R"({"tenant":"t1","url":"https://node.invalid/Conserver//"})"));
    loader->EditCurrentInfo();
    const auto state = loader->GetCurrentState();
    EXPECT_EQ(state.serverAddressInUse, "https://node.invalid/Conserver");
    EXPECT_EQ(state.tenantAlias, "t1");
    EXPECT_TRUE(loader->SaveServerInfo("t1", "https://node.invalid/Conserver", "https://a.invalid"));
    EXPECT_EQ(loader->GetAddress("https://a.invalid"), "https://node.invalid/Conserver");
    EXPECT_EQ(loader->GetTenant("https://a.invalid"), "t1");
    EXPECT_EQ(loader->GetTenant("https://other.invalid"), "");
}

TEST_P(NodeTest, ProcessWideLoaderReadsTheAgentDatabase) {
    const auto database = root.ServiceDir("data") / "Agent.9.25.1.0.sqlite3";
    std::filesystem::create_directories(database.parent_path());
    V2::DataBase::OpenDataBase(database.string());
    const struct Closing {
        ~Closing() { V2::DataBase::Close(); }
    } closing;
    ASSERT_TRUE(V2::ServerDataSchema::CreateServerDataTables());
    const std::string configured = "https://configured.invalid/Conserver";
    ASSERT_TRUE(V2::ServerData().SaveServerData(configured, Url("/body=true/Conserver"), "acme"));

    const auto process = CommunicationLoader::GetInstance();
    ASSERT_EQ(process, CommunicationLoader::GetInstance());
    CommunicationsInfo settings;
    settings.serverAddressInUse = configured;
    process->Set(settings);
    const auto current = process->GetCurrentInfo();
    EXPECT_EQ(current.serverAddressInUse, Url("/body=true/Conserver"));
    EXPECT_EQ(current.communicationNodeAddress, Url("/body=true/Conserver"));
    EXPECT_EQ(current.tenantAlias, "acme");
    EXPECT_EQ(current.configuredServerAddress, configured);
    EXPECT_TRUE(process->ValidateEndpointTest(current.serverAddressInUse));
    const auto requests = peer->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "/body=true/Conserver/CommunicationNodeV2/test");
    EXPECT_EQ(TestPeer::Header(requests[0], "X-KORVEL-TENANT-ALIAS"), "acme");

    // The routing step's row lands in the same table.
    EXPECT_TRUE(process->SaveServerInfo("t2", "https://node-2.invalid/Conserver", "https://second.invalid"));
    EXPECT_EQ(V2::ServerData().GetCommunicationsNode("https://second.invalid"), "https://node-2.invalid/Conserver");
    EXPECT_EQ(V2::ServerData().GetTenant("https://second.invalid"), "t2");
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, NodeTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });
