#include "CORE/CommunicationSystem/ConserverTester.h"
#include "Tests/CommunicationSystem/ClientManagerFixture.h"

#include <thread>

using namespace std::chrono_literals;
using Korvel::Testing::ClientManagerFixture;
using Korvel::Testing::ClosedLoopbackPort;
using Korvel::Testing::LoggedHeader;
using Korvel::Testing::RunProgram;
using Json = nlohmann::json;

namespace registration_test {

Json Answer(const std::string& guid, const std::string& token, const std::string& status = "true") {
    return {{"status", status},
            {"guid", guid},
            {"token", token},
            {"isEnableServerNotification", "false"},
            {"serverNotificationUrl", ""}};
}

Json RegisterRoute(const std::vector<Json>& answers) {
    Json list = Json::array();
    for (const auto& answer : answers) list.push_back({{"json", answer}});
    return {{"POST /CommunicationNodeV2/register", list}, {"GET /CommunicationNodeV2/test", {{"text", "true"}}}};
}

Json BodyOf(const Json& request) { return Json::parse(request.at("body").get<std::string>()); }

std::string Md5Of(const std::filesystem::path& file) {
    std::string output;
    EXPECT_EQ(RunProgram({"/usr/bin/md5sum", file.string()}, &output), 0);
    return output.substr(0, 32);
}

class Registration : public ClientManagerFixture {};

TEST_F(Registration, ADeadNodeMovesTheListOneStepAndTheNextAttemptRegistersThere) {
    const std::string n1 = "https://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/conserver";
    auto& node2 = Node(RegisterRoute({Answer("g-2", "t-2")}));
    auto& node3 = Node();
    const std::string n2 = NodeUrl(node2), n3 = NodeUrl(node3);
    auto& client = Manager(std::vector<std::string>{n1, n2, n3});

    EXPECT_FALSE(client.RegisterAgent());
    EXPECT_EQ(LogCount("Server has not sent back a response"), 1u);
    EXPECT_EQ(LogCount("Select next node of communications: " + n2), 1u);
    EXPECT_EQ(NodeList(), (std::vector<std::string>{n2, n3, n1}));
    EXPECT_EQ(client.GetSettings().serverAddressInUse, n2);
    EXPECT_TRUE(node2.Requests().empty()) << "the new front entry is used without a test";
    EXPECT_TRUE(node3.Requests().empty());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, std::optional<bool>(false));
    EXPECT_EQ(answers[0].guid, "");

    EXPECT_TRUE(client.RegisterAgent());
    EXPECT_EQ(RequestsTo(node2, "/conserver/CommunicationNodeV2/register").size(), 1u);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].guid, "g-2");
    const std::string config = DecryptedConfig();
    const auto first = config.find("<url>");
    ASSERT_NE(first, std::string::npos) << config;
    EXPECT_EQ(config.substr(first, 5 + n2.size() + 6), "<url>" + n2 + "</url>");
    EXPECT_EQ(LogCount("Agent.config updated to address " + n2), 1u);
    EXPECT_EQ(Sql("select value from CONFIGURATION_MANAGER where name='FILE_CONFIGURATION_HASH'"),
              Md5Of(root.Bin() / "agent.config"));
}

TEST_F(Registration, AllNodesDeadStepOnceAnAttemptAndNeverLoop) {
    const std::string n1 = "https://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/conserver";
    const std::string n2 = "https://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/conserver";
    auto& client = Manager(std::vector<std::string>{n1, n2});
    for (const auto& expected : {std::vector<std::string>{n2, n1}, std::vector<std::string>{n1, n2}}) {
        EXPECT_FALSE(client.RegisterAgent());
        EXPECT_EQ(NodeList(), expected);
    }
    EXPECT_EQ(LogCount("Select next node of communications: "), 2u);
    EXPECT_EQ(answers.size(), 2u);
}

TEST_F(Registration, AnEntryWithoutTheNodePathIsPassedOverEvenWhenItAnswers) {
    auto& plain = Node(Json{{"POST /CommunicationNodeV2/register", {{"status", 500}}},
                            {"GET /CommunicationNodeV2/test", {{"text", "true"}}}});
    auto& good = Node(RegisterRoute({Answer("g", "t")}));
    const std::string other = plain.Url("/other");
    auto& client = Manager(std::vector<std::string>{other, NodeUrl(good)});
    EXPECT_FALSE(client.RegisterAgent());
    EXPECT_EQ(RequestsTo(plain, "/other/CommunicationNodeV2/register").size(), 1u);
    EXPECT_TRUE(RequestsTo(plain, "/test").empty()) << "an entry without the node path is never asked";
    EXPECT_EQ(NodeList(), (std::vector<std::string>{NodeUrl(good), other}));
    EXPECT_TRUE(client.RegisterAgent());
}

TEST_F(Registration, AnAnswerWithStatusFalseIsStoredAndHandedOn) {
    Json answer = Answer("g-9", "t-9", "false");
    answer["isEnableServerNotification"] = "true";
    answer["serverNotificationUrl"] = "https://hub.test/notify";
    auto& node = Node(RegisterRoute({answer}));
    auto& client = Manager(std::vector<std::string>{NodeUrl(node)});

    EXPECT_FALSE(client.RegisterAgent());
    EXPECT_EQ(Sql("select value from CONFIGURATION_MANAGER where name='NOTIFICATION_SERVER_STATUS'"), "1");
    EXPECT_EQ(Sql("select value from CONFIGURATION_MANAGER where name='NOTIFICATION_SERVER_VALUE'"),
              "https://hub.test/notify");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, std::optional<bool>(false));
    EXPECT_EQ(answers[0].guid, "g-9");
    EXPECT_EQ(LogCount("Agent.config updated to address " + NodeUrl(node)), 1u);
    EXPECT_EQ(LogCount("Select next node of communications: "), 0u);
    const auto calls = identity->Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetAcceptanceStatus:false"), calls.end());
    // The logged answer never shows the token.
    EXPECT_EQ(LogCount("t-9"), 0u);
    EXPECT_EQ(LogCount("Register response: "), 1u);
}

TEST_F(Registration, TheAnswerUpdatesTheIdentityUnlessItIsNullOrUnchanged) {
    struct Case {
        const char* name;
        std::string guid;
        std::string token;
        bool updated;
    };
    const std::vector<Case> cases = {
        {"new values", "g-new", "t-new", true},
        {"guid null", "null", "t-new", false},
        {"token null", "g-new", "null", false},
        {"token as sent, guid differs", "g-other", "t-sent", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        identity = std::make_shared<Korvel::Testing::FakeIdentificationSystem>();
        identity->SetGuid("g-sent");
        identity->SetToken("t-sent");
        nodes.clear();
        answers.clear();
        auto& node = Node(RegisterRoute({Answer(c.guid, c.token)}));
        auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
        const auto before = LogCount("The token and the guid were not updated");
        EXPECT_TRUE(client.RegisterAgent());

        const auto sent = RequestsTo(node, "/register");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(BodyOf(sent[0]).at("guid"), "g-sent") << "the stored GUID travels in the first request";
        EXPECT_EQ(BodyOf(sent[0]).at("token"), "t-sent");
        const auto calls = identity->Calls();
        const auto token = std::find(calls.begin(), calls.end(), "UpdateToken:" + c.token);
        const auto guid = std::find(calls.begin(), calls.end(), "UpdateGuid:" + c.guid);
        if (c.updated) {
            ASSERT_NE(token, calls.end());
            ASSERT_NE(guid, calls.end());
            EXPECT_LT(token - calls.begin(), guid - calls.begin()) << "the token goes first";
            EXPECT_EQ(LogCount("The token and the guid were not updated"), before);
        } else {
            EXPECT_EQ(token, calls.end());
            EXPECT_EQ(guid, calls.end());
            EXPECT_EQ(LogCount("The token and the guid were not updated"), before + 1);
        }
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetLastRegisterTime"), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetAcceptanceStatus:true"), 1);
    }
}

TEST_F(Registration, TheRegisterTimeIsSetOnlyForAnOpenedConnection) {
    const std::string dead = "https://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/conserver";
    auto& node = Node(RegisterRoute({Answer("g", "t")}));
    auto& client = Manager(std::vector<std::string>{dead, NodeUrl(node)});
    EXPECT_FALSE(client.RegisterAgent());
    auto calls = identity->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetLastRegisterTime"), 0);
    EXPECT_EQ(LogCount("Could not open RESTful connection for node: " + dead), 1u);
    EXPECT_TRUE(client.RegisterAgent());
    calls = identity->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetLastRegisterTime"), 1);
    EXPECT_TRUE(identity->GetLastRegisterTime().has_value());
}

TEST_F(Registration, TheFirstInventoryGoesOnlyBeforeTheStartCompletedAndOnlyWhenTheLastAnswerAsksForIt) {
    struct Case {
        const char* name;
        Json firstAnswer;
        bool startCompleted;
        bool inventoryOnSecond;
    };
    const std::vector<Case> cases = {
        {"accepted, distinct guid and token", Answer("g", "t"), false, false},
        {"accepted, start completed", Answer("g", "t"), true, false},
        {"guid empty", Answer("", "t"), false, true},
        {"token empty", Answer("g", ""), false, true},
        {"guid equals token", Answer("x", "x"), false, true},
        {"refused", Answer("g", "t", "false"), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        identity = std::make_shared<Korvel::Testing::FakeIdentificationSystem>();
        nodes.clear();
        started = c.startCompleted;
        auto& node = Node(RegisterRoute({c.firstAnswer, Answer("g2", "t2")}));
        auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
        client.RegisterAgent();
        client.RegisterAgent();
        const auto sent = RequestsTo(node, "/register");
        ASSERT_EQ(sent.size(), 2u);
        // Nothing known yet (no status): the first request carries it unless the start completed.
        EXPECT_EQ(BodyOf(sent[0]).contains("firstInventory"), !c.startCompleted);
        EXPECT_EQ(BodyOf(sent[1]).contains("firstInventory"), c.inventoryOnSecond);
        // The last answer's GUID is sent; without a token it is restored from the identity first.
        const std::string token = c.firstAnswer.at("token");
        if (!token.empty()) {
            EXPECT_EQ(BodyOf(sent[1]).at("guid"), c.firstAnswer.at("guid"));
        }
    }
}

TEST_F(Registration, ConserverUrlIsTheNodeBaseWithTheTenant) {
    struct Case {
        std::string inUse;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"https://node.test/conserver/CommunicationNodeV2/", "https://node.test/conserver"},
        {"https://node.test/conserver/CommunicationNode/x/CommunicationNode", "https://node.test/conserver"},
        {"https://node.test/conserver///", "https://node.test/conserver"},
        {"", std::nullopt},
    };
    auto& client = Manager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inUse);
        auto settings = Settings({"https://configured.test/conserver"});
        settings.serverAddressInUse = c.inUse;
        if (c.inUse.empty()) settings.serverAddress = {};
        client.Set(settings);
        const auto found = client.GetConserverUrl();
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (!found) continue;
        EXPECT_EQ(found->url, *c.expected);
        EXPECT_EQ(found->tenantAlias, std::optional<std::string>(""));
    }
    // The node and tenant the node table records for the configured address are used.
    ASSERT_TRUE(loader->SaveServerInfo("acme", "https://routed.test/conserver/CommunicationNodeV2/",
                                       "https://configured.test/conserver"));
    client.Set(Settings({"https://configured.test/conserver"}));
    const auto routed = client.GetConserverUrl();
    ASSERT_TRUE(routed.has_value());
    EXPECT_EQ(routed->url, "https://routed.test/conserver");
    EXPECT_EQ(routed->tenantAlias, std::optional<std::string>("acme"));
}

TEST_F(Registration, ConserverTesterAsksTheTestEndpointWithAnEmptyTenant) {
    auto& node = Node(Json{{"GET /conserver/CommunicationNodeV2/Test", {{"text", "false"}}}});
    Korvel::CORE::ConserverTester tester(pacing);
    EXPECT_TRUE(tester.Test(" " + node.Url("/conserver//") + " ")) << "any 200 answer is alive";
    const auto requests = node.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].at("target"), "/conserver/CommunicationNodeV2/Test");
    EXPECT_TRUE(Korvel::Testing::HasLoggedHeader(requests[0], "X-KORVEL-TENANT-ALIAS"));
    EXPECT_EQ(LoggedHeader(requests[0], "X-KORVEL-TENANT-ALIAS"), "");
    EXPECT_FALSE(LoggedHeader(requests[0], "X_KORVEL_AGENT_VERSION").empty());

    EXPECT_FALSE(tester.Test(node.Url("/missing")));
    EXPECT_EQ(LogCount("the site " + node.Url("/missing") + " is not alive. Error: "), 1u);
}

TEST_F(Registration, WithoutAUsableNodeUrlNothingIsSentAndNoCallbackRuns) {
    struct Case {
        const char* name;
        std::vector<std::string> urls;
        std::size_t listErrors;
    };
    const std::vector<Case> cases = {
        {"empty list", {}, 1},
        {"empty texts", {"", ""}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        const auto listBefore = LogCount("There is not node url in Node list");
        const auto invalidBefore = LogCount("CommunicationClientManager url is not valid");
        auto& client = Manager(c.urls);
        EXPECT_FALSE(client.RegisterAgent());
        EXPECT_TRUE(answers.empty());
        EXPECT_EQ(LogCount("There is not node url in Node list"), listBefore + c.listErrors);
        EXPECT_EQ(LogCount("CommunicationClientManager url is not valid"), invalidBefore + 1);
    }
    EXPECT_EQ(LogCount("Could not validate CommunicationClientManager URL"), cases.size());
}

TEST_F(Registration, GoneCallsTheDeprovisionCallbackOncePerExchange) {
    auto& node = Node(Json{{"POST /CommunicationNodeV2/register", {{"status", 410}}},
                           {"GET /CommunicationNodeV2/test", {{"text", "true"}}}});
    auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
    int calls = 0;
    client.SetDeprovisionedCallback([&] { ++calls; });
    EXPECT_FALSE(client.RegisterAgent());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(client.RegisterAgent());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(NodeList(), std::vector<std::string>{NodeUrl(node)});
}

TEST_F(Registration, GuardedExchangesKeepTheIntervalOnTheFakeClock) {
    auto& node = Node(RegisterRoute({Answer("g", "t")}));
    auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
    EXPECT_TRUE(client.RegisterAgent());
    EXPECT_TRUE(root.sleeper->Sleeps().empty()) << "the first exchange never waits";
    struct Case {
        std::chrono::milliseconds advance;
        std::chrono::milliseconds wait;
    };
    for (const auto& c : {Case{0ms, 15000ms}, Case{5000ms, 10000ms}, Case{15000ms, 0ms}, Case{20000ms, 0ms}}) {
        SCOPED_TRACE(c.advance.count());
        const auto before = root.sleeper->Sleeps().size();
        root.clock->Advance(c.advance);
        EXPECT_TRUE(client.RegisterAgent());
        const auto sleeps = root.sleeper->Sleeps();
        if (c.wait == 0ms) {
            EXPECT_EQ(sleeps.size(), before);
        } else {
            ASSERT_EQ(sleeps.size(), before + 1);
            EXPECT_EQ(sleeps.back(), c.wait);
        }
    }
}

TEST_F(Registration, GuardedExchangesKeepTheIntervalInRealTime) {
    root.UseHostClock();
    pacing = std::make_shared<Korvel::Common::TimedMutexInfo>(200ms);
    loader = std::make_shared<Korvel::Common::CommunicationLoader>(std::make_shared<Korvel::Common::V2::ServerData>(),
                                                                   pacing);
    auto& node = Node(RegisterRoute({Answer("g", "t")}));
    auto& client = Manager(std::vector<std::string>{NodeUrl(node)});
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(client.RegisterAgent());
    const auto requests = node.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (std::size_t i = 1; i < requests.size(); ++i)
        EXPECT_GE(requests[i].at("time").get<double>() - requests[i - 1].at("time").get<double>(), 0.2);
}

}  // namespace registration_test
