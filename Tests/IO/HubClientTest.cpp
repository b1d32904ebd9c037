#include "Base/Common/IO/Hub/HubLogText.h"
#include "Base/Common/IO/Hub/HubRecords.h"
#include "Base/Common/IO/Hub/WebSocketManager.h"
#include "Tests/IO/HubPeer.h"
#include "Tests/IO/IoTestHelpers.h"

#include <gtest/gtest.h>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

using Korvel::Common::IO::ChunkInfo;
using Korvel::Common::IO::ConnectionInfo;
using Korvel::Common::IO::HubLogText;
using Korvel::Common::IO::RequestInfo;
using Korvel::Common::IO::ResponseInfo;
using Korvel::Common::IO::SuscribeInfo;
using Korvel::Common::IO::WebSocketManager;
using Korvel::Testing::CountLog;
using Korvel::Testing::HubPeer;
using Korvel::Testing::LogAtLevel;
using Korvel::Testing::TestRoot;
using Korvel::Testing::WaitFor;
using nlohmann::json;

namespace {

constexpr auto kHubIoTimeout = std::chrono::milliseconds(1500);
const std::string kSubscribed = R"({"invocationId":"0","result":null,"type":3})"
                                "\x1e";

class HubClientTest : public ::testing::Test {
protected:
    void SetUp() override { LogAtLevel("7"); }

    HubPeer Peer(const json& connections, const std::string& cert = "server") {
        return HubPeer(connections, root.Root() / "hub.jsonl", cert);
    }

    TestRoot root;
};

std::vector<json> Script(std::vector<json> steps) { return steps; }

TEST(HubClientTable, UpgradesOnThePathOfTheUrlFollowedByTheHubAndSendsTheHandshakeFirst) {
    const struct {
        std::string path;
        std::string scheme;
        std::string target;
    } cases[] = {
        {"/notifications/", "https", "/notifications/agenthub"},
        {"/notifications///", "https", "/notifications/agenthub"},
        {"", "https", "/agenthub"},
        {"/hub?x=1#frag", "http", "/hub/agenthub"},  // TLS whatever the scheme; no query sent
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.path);
        TestRoot caseRoot;
        LogAtLevel("7");
        HubPeer peer(json::array({Script({HubPeer::Recv(), HubPeer::Send("{}\x1e")})}), caseRoot.Root() / "hub.jsonl");
        const std::string url = item.scheme + "://127.0.0.1:" + std::to_string(peer.Port()) + item.path;
        WebSocketManager manager(url, kHubIoTimeout);
        ASSERT_TRUE(manager.Connect());
        EXPECT_TRUE(manager.IsConnected());
        EXPECT_EQ(CountLog(caseRoot, "WebSocket service conected"), 1u);
        const auto paths = peer.Events("path");
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_EQ(paths[0]["path"], item.target);
        ASSERT_TRUE(WaitFor([&] { return !peer.Frames(0).empty(); }));
        EXPECT_EQ(peer.Frames(0)[0], std::string(R"({"protocol":"json","version":1})") + "\x1e");
    }
}

TEST(HubClientTable, HandshakeAnswersDecideTheConnection) {
    const struct {
        std::string answer;
        std::string cert;
        bool connected;
        std::string line;
    } cases[] = {
        {"{}\x1e", "server", true, "WebSocket service conected"},
        {"[]\x1e", "server", true, "WebSocket service conected"},
        {R"({"error":"x"})"
         "\x1e",
         "server", false, "Unable to send message error "},
        {"{}\x1e", "wronghost", false, "Could not connect error: "},
        {"{}\x1e", "selfsigned", false, "Could not connect error: "},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.answer + " " + item.cert);
        TestRoot caseRoot;
        LogAtLevel("7");
        HubPeer peer(json::array({Script({HubPeer::Recv(), HubPeer::Send(item.answer)})}),
                     caseRoot.Root() / "hub.jsonl", item.cert);
        const std::string url = peer.Url("/hub");
        WebSocketManager manager(url, kHubIoTimeout);
        EXPECT_EQ(manager.Connect(), item.connected);
        EXPECT_EQ(CountLog(caseRoot, item.line), 1u);
    }
}

TEST(HubClientTable, HandshakeAnswersThatAreNotJsonGoToTheCaller) {
    for (const std::string& answer : {std::string("nope\x1e"), std::string(""), std::string("{}\x1e{}\x1e")}) {
        SCOPED_TRACE(answer);
        TestRoot caseRoot;
        HubPeer peer(json::array({Script({HubPeer::Recv(), HubPeer::Send(answer)})}), caseRoot.Root() / "hub.jsonl");
        const std::string url = peer.Url();
        WebSocketManager manager(url, kHubIoTimeout);
        EXPECT_THROW(manager.Connect(), json::parse_error);
    }
}

TEST(HubClientTable, SubscriptionSendsTheInvocationAndReadsItsCompletion) {
    const struct {
        std::string answer;
        bool subscribed;
        std::string line;
    } cases[] = {
        {kSubscribed, true, ""},
        {R"({"error":"boom","invocationId":"0","type":3})"
         "\x1e",
         false, "Error: boom"},
        {R"({"invocationId":"0","type":3})"
         "\x1e",
         false, ""},
        {R"({"type":6})"
         "\x1e",
         false, ""},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.answer);
        TestRoot caseRoot;
        LogAtLevel("7");
        HubPeer peer(json::array({Script(
                         {HubPeer::Recv(), HubPeer::Send("{}\x1e"), HubPeer::Recv(), HubPeer::Send(item.answer)})}),
                     caseRoot.Root() / "hub.jsonl");
        const std::string url = peer.Url();
        WebSocketManager manager(url, kHubIoTimeout);
        ASSERT_TRUE(manager.Connect());
        EXPECT_EQ(manager.Subscribe("<guid>", "<hash>"), item.subscribed);
        if (!item.line.empty()) {
            EXPECT_EQ(CountLog(caseRoot, item.line), 1u);
        }
        ASSERT_TRUE(WaitFor([&] { return peer.Frames(0).size() >= 2; }));
        EXPECT_EQ(peer.Frames(0)[1],
                  std::string(R"({"arguments":[{"identifier":"<guid>","name":"<hash>","tenant":"0"}],)"
                              R"("invocationId":"0","target":"SuscribeAgent","type":1})") +
                      "\x1e");
    }
}

TEST_F(HubClientTest, SubscriptionWithoutStreamFails) {
    const std::string url = "https://127.0.0.1:1/";
    WebSocketManager manager(url, kHubIoTimeout);
    EXPECT_FALSE(manager.Subscribe("g", "h"));
    EXPECT_EQ(CountLog(root, "Failure to subscribe to the sevidor"), 1u);
    EXPECT_TRUE(manager.Close());
    EXPECT_FALSE(manager.IsConnected());
    EXPECT_TRUE(manager.Receive().empty());
}

// Each row: the messages the hub sends after the subscription, and what each Receive returns.
TEST(HubClientTable, ReceiveCutsMessagesAtTheSeparatorAndKeepsTheRest) {
    const struct {
        std::string name;
        std::vector<std::string> sent;
        std::vector<std::vector<json>> received;
        std::size_t parseErrors;
    } cases[] = {
        {"split",
         {"{\"a\":1}\x1e{\"b\":2}\x1e{\"c\":", "3}\x1e"},
         {{json{{"a", 1}}, json{{"b", 2}}}, {json{{"c", 3}}}},
         0},
        {"separators only", {"\x1e\x1e\x1e"}, {{}}, 0},
        {"bad json dropped", {"{bad\x1e{\"type\":1}\x1e"}, {{json{{"type", 1}}}}, 1},
        {"three whole",
         {"1\x1e"
          "2\x1e"
          "3\x1e"},
         {{1, 2, 3}},
         0},
        {"piece by piece", {"[1,", "2]", "\x1e"}, {{}, {}, {json::array({1, 2})}}, 0},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        TestRoot caseRoot;
        LogAtLevel("7");
        std::vector<json> more;
        for (const auto& text : item.sent) more.push_back(HubPeer::Send(text));
        HubPeer peer(json::array({HubPeer::WelcomeThen(more)}), caseRoot.Root() / "hub.jsonl");
        const std::string url = peer.Url();
        WebSocketManager manager(url, kHubIoTimeout);
        ASSERT_TRUE(manager.Connect());
        ASSERT_TRUE(manager.Subscribe("g", "h"));
        std::vector<std::vector<json>> received;
        for (std::size_t i = 0; i < item.sent.size(); ++i) received.push_back(manager.Receive());
        EXPECT_EQ(received, item.received);
        EXPECT_EQ(CountLog(caseRoot, "SON parse error: "), item.parseErrors);
    }
}

TEST_F(HubClientTest, ASilentHubTimesTheReadOutAndTheConnectionIsGone) {
    auto peer = Peer(json::array({HubPeer::WelcomeThen({{{"sleep", 30}}})}));
    const std::string url = peer.Url();
    WebSocketManager manager(url, kHubIoTimeout);
    ASSERT_TRUE(manager.Connect());
    ASSERT_TRUE(manager.Subscribe("g", "h"));
    try {
        manager.Receive();
        FAIL() << "no time-out";
    } catch (const boost::system::system_error& error) {
        EXPECT_EQ(error.code(), boost::asio::error::timed_out);
    }
    EXPECT_FALSE(manager.IsConnected());
    EXPECT_FALSE(manager.ValidateConnection());
    EXPECT_EQ(CountLog(root, "Receive timeout, closing socket to unblock I/O"), 1u);
}

TEST_F(HubClientTest, AMessageOverTheSizeLimitIsAReadError) {
    auto peer = Peer(json::array({HubPeer::WelcomeThen({{{"sendSize", 17 * 1024 * 1024}}})}));
    const std::string url = peer.Url();
    WebSocketManager manager(url, std::chrono::milliseconds(20000));
    ASSERT_TRUE(manager.Connect());
    ASSERT_TRUE(manager.Subscribe("g", "h"));
    EXPECT_TRUE(manager.Receive().empty());
    EXPECT_EQ(CountLog(root, "Read failed: "), 1u);
    EXPECT_FALSE(manager.IsConnected());
}

TEST_F(HubClientTest, PingsAtMostOncePerIntervalWithTheHubPayload) {
    auto peer = Peer(json::array({HubPeer::WelcomeThen({{{"sleep", 30}}})}));
    const std::string url = peer.Url();
    WebSocketManager manager(url, kHubIoTimeout, std::chrono::milliseconds(15000));
    ASSERT_TRUE(manager.Connect());
    root.clock->Advance(std::chrono::milliseconds(1));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(manager.ValidateConnection());
    root.clock->Advance(std::chrono::milliseconds(14000));
    EXPECT_TRUE(manager.ValidateConnection());
    root.clock->Advance(std::chrono::milliseconds(1001));
    EXPECT_TRUE(manager.ValidateConnection());
    EXPECT_TRUE(manager.ValidateConnection());
    ASSERT_TRUE(WaitFor([&] { return peer.Events("ping").size() >= 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto pings = peer.Events("ping");
    ASSERT_EQ(pings.size(), 2u);
    for (const auto& ping : pings) EXPECT_EQ(ping["hex"], "7b22747970653a36227d1e");
    EXPECT_EQ(CountLog(root, "Sending PING"), 2u);
}

TEST_F(HubClientTest, CloseReturnsWithinTheTimeOutWhenTheHubNeverAnswersTheCloseFrame) {
    auto peer = Peer(json::array({HubPeer::WelcomeThen({{{"noCloseAnswer", true}}, {{"sleep", 60}}})}));
    const std::string url = peer.Url();
    WebSocketManager manager(url, kHubIoTimeout);
    ASSERT_TRUE(manager.Connect());
    ASSERT_TRUE(manager.Subscribe("g", "h"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(manager.Close());
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHubIoTimeout + std::chrono::seconds(3));
    EXPECT_FALSE(manager.IsConnected());
    EXPECT_EQ(CountLog(root, "close error: "), 1u);
}

TEST_F(HubClientTest, ClosePolitelyAfterAnOrdinaryExchange) {
    auto peer = Peer(json::array({HubPeer::WelcomeThen({})}));
    const std::string url = peer.Url();
    WebSocketManager manager(url, kHubIoTimeout);
    ASSERT_TRUE(manager.Connect());
    ASSERT_TRUE(manager.Subscribe("g", "h"));
    EXPECT_TRUE(manager.Send(json{{"x", "\xff"}}));  // invalid UTF-8 is replaced, never thrown
    EXPECT_TRUE(manager.Close());
    EXPECT_EQ(CountLog(root, "WebSocket disconnected successfully"), 1u);
    ASSERT_TRUE(WaitFor([&] { return peer.Frames(0).size() >= 3; }));
    EXPECT_EQ(peer.Frames(0)[2], "{\"x\":\"\xEF\xBF\xBD\"}\x1e");
}

TEST_F(HubClientTest, CancelFromAnotherThreadEndsABlockedReadAndEveryLaterCall) {
    auto peer = Peer(json::array({HubPeer::WelcomeThen({{{"sleep", 30}}})}));
    const std::string url = peer.Url();
    WebSocketManager manager(url, std::chrono::milliseconds(20000));
    ASSERT_TRUE(manager.Connect());
    ASSERT_TRUE(manager.Subscribe("g", "h"));
    std::thread cancel([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        manager.CancelIO();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(manager.Receive().empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    cancel.join();
    EXPECT_FALSE(manager.IsConnected());
    EXPECT_FALSE(manager.Connect());
}

// A resolver that never answers: the watchdog ends the connection attempt in its time.
TEST_F(HubClientTest, ANameResolutionThatNeverAnswersIsEndedByTheWatchdog) {
    std::promise<void> release;
    std::atomic<int> asked{0};
    WebSocketManager::Resolver never = [gate = release.get_future().share(), &asked](const std::string& host,
                                                                                     const std::string& port) {
        ++asked;
        EXPECT_EQ(host + ":" + port, "localhost:8443");
        gate.wait();
        return std::vector<std::string>{"127.0.0.1"};
    };
    const std::string url = "https://localhost:8443/hub";
    WebSocketManager manager(url, kHubIoTimeout, WebSocketManager::PING_INTERVAL, never);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(manager.Connect());
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHubIoTimeout + std::chrono::seconds(1));
    EXPECT_EQ(asked.load(), 1);
    EXPECT_EQ(CountLog(root, "Connection will be closed by timeout"), 1u);
    EXPECT_EQ(CountLog(root, "Could not connect error: "), 1u);
    release.set_value();  // the abandoned lookup ends; its answer is dropped
}

TEST(HubLogTextTable, MessagesAreLoggedWithoutSecretsOrTheAgentGuid) {
    const std::string guid = "5b0d7c1e-9a3f-4c2e-8d1b-2f6e7a9c0d4e";
    const json task{
        {"id", 5},
        {"data",
         {{"actionCode", 504}, {"parameters", {{"Password", "pw-1"}, {"apiToken", "tk-1"}, {"user", "alice"}}}}}};
    const json answerPart{{"isError", false},
                          {"messageError", ""},
                          {"partition", "eyJndWlkIjoiNWIwZDdjMWUifQ=="},
                          {"partitionInfo", {{"actionId", "7"}}}};
    auto request = [&](const json& data) {
        return json{
            {"arguments", json::array({{{"data", data},
                                        {"messageType", 2},
                                        {"source", {{"identifier", "web-console-1"}, {"name", "c"}, {"tenant", "0"}}},
                                        {"target", {{"identifier", guid}, {"name", "mac"}, {"tenant", "0"}}}}})},
            {"target", "OnMessage"},
            {"type", 1}};
    };
    const json masked = json{{"identifier", "5b0d7c1e-****"}, {"name", "mac"}, {"tenant", "0"}};
    const json source = json{{"identifier", "web-cons-****"}, {"name", "c"}, {"tenant", "0"}};
    auto logged = [&](const json& data) {
        return json{
            {"arguments", json::array({{{"data", data}, {"messageType", 2}, {"source", source}, {"target", masked}}})},
            {"target", "OnMessage"},
            {"type", 1}};
    };
    json deep = json::array();
    for (std::size_t i = 0; i < HubLogText::MAX_NESTING + 1; ++i) deep = json::array({deep});
    const struct {
        std::string name;
        json message;
        json expected;  ///< the logged text parsed; null: a plain text
        std::string text;
    } cases[] = {
        {"subscription",
         {{"arguments", json::array({{{"identifier", guid}, {"name", "hash"}, {"tenant", "0"}}})},
          {"invocationId", "0"},
          {"target", "SuscribeAgent"},
          {"type", 1}},
         {{"arguments", json::array({{{"identifier", "5b0d7c1e-****"}, {"name", "hash"}, {"tenant", "0"}}})},
          {"invocationId", "0"},
          {"target", "SuscribeAgent"},
          {"type", 1}},
         ""},
        {"task", request(task.dump()),
         logged(json{{"id", 5},
                     {"data",
                      {{"actionCode", 504},
                       {"parameters", {{"Password", "??????"}, {"apiToken", "??????"}, {"user", "alice"}}}}}}
                    .dump()),
         ""},
        {"answer part", request(answerPart.dump()),
         logged(json{{"isError", false},
                     {"messageError", ""},
                     {"partition", "(28 characters)"},
                     {"partitionInfo", {{"actionId", "7"}}}}
                    .dump()),
         ""},
        {"data that is not JSON", request("{\"password\": pw-2"), logged("(17 characters)"), ""},
        {"data that is an object", request(json{{"token", "tk-2"}}), logged("(16 characters)"), ""},
        {"handshake", {{"protocol", "json"}, {"version", 1}}, {{"protocol", "json"}, {"version", 1}}, ""},
        {"too deep", deep, nullptr, "(a message nested too deeply)"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto text = HubLogText::Describe(item.message);
        if (item.expected.is_null()) {
            EXPECT_EQ(text, item.text);
        } else {
            EXPECT_EQ(json::parse(text), item.expected) << text;
        }
        for (const char* secret : {"pw-1", "pw-2", "tk-1", "tk-2", "9a3f-4c2e", "eyJ"})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
    EXPECT_EQ(HubLogText::MaskIdentity("short"), "****");
}

TEST(HubRecordsTest, ConnectionAndRequestRecordsReadWhatIsPresent) {
    const auto source = ConnectionInfo::Deserialize(json{{"identifier", "i"}, {"tenant", "t"}});
    EXPECT_EQ(source.identifier, "i");
    EXPECT_EQ(source.name, "");
    EXPECT_EQ(source.tenant, "t");
    EXPECT_THROW(ConnectionInfo::Deserialize(json{{"name", 5}}), json::type_error);

    const auto request = RequestInfo::DeserializeRequest(json{{"data", "d"}, {"source", {{"name", "n"}}}});
    EXPECT_EQ(request.data, "d");
    EXPECT_EQ(request.source.name, "n");
    EXPECT_EQ(request.messageType, 0);
    EXPECT_THROW(RequestInfo::DeserializeRequest(json{{"data", 3}}), json::type_error);

    const auto chunk = ChunkInfo::Deserialize(json{{"partitionId", 2}, {"actionId", "a"}});
    EXPECT_EQ(chunk.partitionId, 2);
    EXPECT_EQ(chunk.partitionTotal, 0);
    EXPECT_EQ(chunk.actionId, "a");

    SuscribeInfo one{"hash", "guid", "url", true};
    SuscribeInfo two = one;
    EXPECT_TRUE(one == two);
    two.serverNotification = false;
    EXPECT_TRUE(one != two);
}

TEST(HubRecordsTest, ErrorAnswerCarriesTheRequestBackWithTheTooLongMessage) {
    RequestInfo request =
        RequestInfo::DeserializeRequest(json{{"data", "task"},
                                             {"source", {{"identifier", "s"}, {"name", "sn"}, {"tenant", "0"}}},
                                             {"target", {{"identifier", "t"}, {"name", "tn"}, {"tenant", "1"}}},
                                             {"messageType", 31}});
    ChunkInfo chunk;
    chunk.partitionId = 1;
    chunk.partitionTotal = 1;
    chunk.actionCode = 31;
    chunk.actionId = "77";
    std::string partition;
    const auto message = ResponseInfo::WriteResponseJson(partition, request, chunk, true);
    EXPECT_EQ(request.data, R"({"isError":true,"messageError":"The answer to the task is too long","partition":"",)"
                            R"("partitionInfo":{"actionCode":31,"actionId":"77","partitionId":1,"partitionTotal":1}})");
    EXPECT_EQ(message.dump(), R"({"arguments":[{"data":)" + json(request.data).dump() +
                                  R"(,"messageType":31,"source":{"identifier":"s","name":"sn","tenant":"0"},)"
                                  R"("target":{"identifier":"t","name":"tn","tenant":"1"}}],)"
                                  R"("target":"SendMessageWeb","type":1})");
    std::string part = "abc";
    ResponseInfo::WriteResponseJson(part, request, chunk, false);
    EXPECT_EQ(json::parse(request.data)["messageError"], "");
    EXPECT_EQ(json::parse(request.data)["partition"], "abc");
}

}  // namespace
