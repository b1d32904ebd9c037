#include <utility>

#include "Base/Common/IO/Hub/MessageController.h"
#include "Tests/IO/HubPeer.h"
#include "Tests/IO/IoTestHelpers.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/property_tree/ptree.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Korvel::Common::IO::IServerMessageProcessor;
using Korvel::Common::IO::MessageController;
using Korvel::Common::IO::RequestInfo;
using Korvel::Common::IO::WebSocketManager;
using Korvel::Testing::CountLog;
using Korvel::Testing::HubPeer;
using Korvel::Testing::LogAtLevel;
using Korvel::Testing::TestRoot;
using Korvel::Testing::WaitFor;
using nlohmann::json;

namespace {

// Answers each hub message with what the test's function gives; records what it was handed.
class ScriptedProcessor final : public IServerMessageProcessor {
public:
    explicit ScriptedProcessor(std::function<std::vector<json>(const json&)> answer) : _answer(std::move(answer)) {}
    boost::property_tree::ptree ProssesMessage(boost::property_tree::ptree& request) override { return request; }
    std::vector<json> ReadMessage(json& message) override {
        {
            std::lock_guard lock(_mutex);
            _seen.push_back(message);
        }
        return _answer(message);
    }
    std::vector<json> PrepareData(json&, RequestInfo&) override { return {}; }
    std::string GetActionCode(json&) override { return {}; }
    std::vector<json> Seen() const {
        std::lock_guard lock(_mutex);
        return _seen;
    }

private:
    std::function<std::vector<json>(const json&)> _answer;
    mutable std::mutex _mutex;
    std::vector<json> _seen;
};

MessageController::Timing FastTiming() {
    MessageController::Timing timing;
    timing.reconnectionDelay = std::chrono::milliseconds(300);
    timing.ioTimeout = std::chrono::milliseconds(1500);
    return timing;
}

const std::string kHandshake = std::string(R"({"protocol":"json","version":1})") + "\x1e";
const std::string kSubscription =
    std::string(R"({"arguments":[{"identifier":"G","name":"H","tenant":"0"}],"invocationId":"0",)"
                R"("target":"SuscribeAgent","type":1})") +
    "\x1e";

class HubControllerTest : public ::testing::Test {
protected:
    void SetUp() override { LogAtLevel("7"); }

    HubPeer Peer(const json& connections) { return HubPeer(connections, root.Root() / "hub.jsonl"); }

    std::shared_ptr<ScriptedProcessor> Silent() {
        return std::make_shared<ScriptedProcessor>([](const json&) { return std::vector<json>{}; });
    }

    TestRoot root;
};

// A loopback port with a listener that never accepts: TCP connects, TLS never answers.
struct SilentListener {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor{io, {boost::asio::ip::make_address("127.0.0.1"), 0}};
    unsigned short Port() const { return acceptor.local_endpoint().port(); }
};

unsigned short ClosedPort() {
    SilentListener listener;
    return listener.Port();
}

TEST_F(HubControllerTest, UnreachableHubIsRetriedOncePerDelayAndStopEndsIt) {
    const std::string url = "https://127.0.0.1:" + std::to_string(ClosedPort()) + "/hub";
    MessageController controller(url, "H", "G", Silent(), FastTiming());
    EXPECT_FALSE(controller.IsWebSocketConnected());
    controller.Start();
    ASSERT_TRUE(WaitFor([&] { return CountLog(root, "Could not connect to the notification server ") >= 3; }));
    const auto start = std::chrono::steady_clock::now();
    controller.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    const auto attempts = CountLog(root, "Could not connect to the notification server ");
    EXPECT_EQ(CountLog(root, "Reconnect failed, will retry in 0 s"), attempts);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(CountLog(root, "Could not connect to the notification server "), attempts);
    EXPECT_EQ(CountLog(root, "MessageController stopped"), 1u);
}

TEST_F(HubControllerTest, SubscriptionWithoutResultIsRetried) {
    auto peer = Peer(json::array({json::array({HubPeer::Recv(), HubPeer::Send("{}\x1e"), HubPeer::Recv(),
                                               HubPeer::Send(R"({"type":3})"
                                                             "\x1e")}),
                                  HubPeer::WelcomeThen({})}));
    const std::string url = peer.Url("/hub");
    MessageController controller(url, "H", "G", Silent(), FastTiming());
    controller.Start();
    ASSERT_TRUE(WaitFor([&] { return CountLog(root, "Agent subscribed to the notification server ") == 1; }));
    EXPECT_EQ(CountLog(root, "Could not subscribe to " + url + " "), 1u);
    EXPECT_TRUE(controller.IsWebSocketConnected());
    EXPECT_EQ(peer.Frames(1), (std::vector<std::string>{kHandshake, kSubscription}));
    controller.Stop();
    EXPECT_FALSE(controller.IsWebSocketConnected());
}

TEST_F(HubControllerTest, ASilentHubIsAReceptionErrorAndANewConnection) {
    auto peer = Peer(json::array({HubPeer::WelcomeThen({{{"sleep", 60}}})}));
    const std::string url = peer.Url();
    MessageController controller(url, "H", "G", Silent(), FastTiming());
    controller.Start();
    ASSERT_TRUE(WaitFor([&] { return peer.Frames(1).size() >= 2; }, std::chrono::seconds(10)));
    EXPECT_GE(CountLog(root, "Reception error: "), 1u);
    EXPECT_EQ(peer.Frames(1), (std::vector<std::string>{kHandshake, kSubscription}));
    controller.Stop();
}

TEST_F(HubControllerTest, NoHubPingForTheKeepAliveLimitForcesAReconnection) {
    auto peer =
        Peer(json::array({HubPeer::WelcomeThen({{{"repeat", 400}, {"every", 0.05}, {"send", "{\"type\":2}\x1e"}}})}));
    const std::string url = peer.Url();
    MessageController controller(url, "H", "G", Silent(), FastTiming());
    controller.Start();
    ASSERT_TRUE(WaitFor([&] { return CountLog(root, "The asnwers is empty") >= 2; }));
    EXPECT_EQ(CountLog(root, "Keep-alive timeout exceeded"), 0u);
    root.clock->Advance(std::chrono::milliseconds(61000));
    ASSERT_TRUE(WaitFor([&] { return peer.Frames(1).size() >= 2; }));
    EXPECT_EQ(CountLog(root, "Keep-alive timeout exceeded, forcing reconnection"), 1u);
    EXPECT_EQ(CountLog(root, "Reception error: "), 0u);
    controller.Stop();
}

TEST_F(HubControllerTest, HubPingsKeepTheConnectionPastTheLimit) {
    auto peer =
        Peer(json::array({HubPeer::WelcomeThen({{{"repeat", 400}, {"every", 0.05}, {"send", "{\"type\":6}\x1e"}}})}));
    const std::string url = peer.Url();
    auto processor = Silent();
    MessageController controller(url, "H", "G", processor, FastTiming());
    controller.Start();
    ASSERT_TRUE(WaitFor([&] { return CountLog(root, "Agent subscribed") == 1; }));
    for (int i = 0; i < 4; ++i) {
        root.clock->Advance(std::chrono::milliseconds(30000));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_EQ(CountLog(root, "Keep-alive timeout exceeded"), 0u);
    EXPECT_TRUE(peer.Frames(1).empty());
    EXPECT_TRUE(processor->Seen().empty());
    controller.Stop();
}

TEST_F(HubControllerTest, TwoAnswersGoOutInOrderFollowedByAPing) {
    auto peer = Peer(json::array({HubPeer::WelcomeThen({HubPeer::Send("{\"type\":1,\"n\":1}\x1e"), {{"sleep", 30}}})}));
    const std::string url = peer.Url();
    auto processor = std::make_shared<ScriptedProcessor>([](const json& message) {
        return std::vector<json>{json{{"answer", 1}, {"to", message["n"]}}, json{{"answer", 2}}};
    });
    MessageController controller(url, "H", "G", processor, FastTiming());
    controller.Start();
    ASSERT_TRUE(WaitFor([&] { return CountLog(root, "All queue items have been sent") == 1; }));
    ASSERT_TRUE(WaitFor([&] { return peer.Frames(0).size() >= 4 && !peer.Events("ping").empty(); }));
    const auto frames = peer.Frames(0);
    EXPECT_EQ(frames[2], "{\"answer\":1,\"to\":1}\x1e");
    EXPECT_EQ(frames[3], "{\"answer\":2}\x1e");
    // The clock stands still, so the connection check never pings: the one ping is the drain's.
    EXPECT_EQ(peer.Events("ping", 0).size(), 1u);
    std::vector<std::string> order;
    for (const auto& line : Korvel::Testing::ReadLogLines(root.LogFile())) {
        for (const char* marker : {"Sending message: {\"answer\":2}", "Sending PING", "All queue items have been sent"})
            if (line.find(marker) != std::string::npos) order.push_back(marker);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Sending message: {\"answer\":2}", "Sending PING",
                                               "All queue items have been sent"}));
    controller.Stop();
}

TEST_F(HubControllerTest, AnAnswerThatCannotBeSentIsTheFirstFrameAfterTheNextSubscription) {
    auto peer = Peer(
        json::array({HubPeer::WelcomeThen({HubPeer::Send("{\"type\":1}\x1e"), {{"sleep", 0.3}}, {{"reset", true}}}),
                     HubPeer::WelcomeThen({{{"sleep", 30}}})}));
    const std::string url = peer.Url();
    // The answer is handed over only once the hub has reset the connection, so its write fails.
    auto processor = std::make_shared<ScriptedProcessor>([&peer](const json&) {
        WaitFor([&] { return !peer.Events("reset").empty(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return std::vector<json>{json{{"late", true}}};
    });
    MessageController controller(url, "H", "G", processor, FastTiming());
    controller.Start();
    ASSERT_TRUE(WaitFor([&] { return peer.Frames(1).size() >= 3; }, std::chrono::seconds(10)));
    EXPECT_EQ(CountLog(root, "Send failed while draining queue \xE2\x80\x94 connection lost"), 1u);
    EXPECT_EQ(peer.Frames(1), (std::vector<std::string>{kHandshake, kSubscription, "{\"late\":true}\x1e"}));
    controller.Stop();
}

TEST_F(HubControllerTest, HubErrorsAreLoggedAndAThrowingProcessorDoesNotStopTheLoop) {
    auto peer = Peer(json::array({HubPeer::WelcomeThen(
        {HubPeer::Send("{\"type\":7}\x1e{\"n\":1}\x1e"), HubPeer::Send("{\"n\":2}\x1e"), {{"sleep", 30}}})}));
    const std::string url = peer.Url();
    auto processor = std::make_shared<ScriptedProcessor>([](const json& message) -> std::vector<json> {
        if (message["n"] == 1) throw std::runtime_error("boom");
        return {};
    });
    MessageController controller(url, "H", "G", processor, FastTiming());
    controller.Start();
    ASSERT_TRUE(WaitFor([&] { return processor->Seen().size() == 2; }));
    EXPECT_EQ(CountLog(root, "Error message recieved: {\"type\":7}"), 1u);
    EXPECT_EQ(CountLog(root, "ProcessTask error: boom"), 1u);
    EXPECT_EQ(processor->Seen(), (std::vector<json>{json{{"n", 1}}, json{{"n", 2}}}));
    controller.Stop();
}

// Stop while the loop waits for hub messages: the hub gets a close frame with the normal code; one
// that never answers it holds Stop no longer than the I/O watchdog.
TEST_F(HubControllerTest, StopSendsTheHubACloseFrame) {
    const struct {
        std::string name;
        bool answered;
    } cases[] = {{"answered", true}, {"never answered", false}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        std::vector<json> more;
        if (!item.answered) more.push_back({{"noCloseAnswer", true}});
        more.push_back({{"sleep", 60}});
        auto peer = Peer(json::array({HubPeer::WelcomeThen(more)}));
        const auto before = CountLog(root, "Connected and subscribed, starting message loop");
        MessageController::Timing timing = FastTiming();  // a 1.5 s I/O watchdog
        MessageController controller(peer.Url(), "H", "G", Silent(), timing);
        controller.Start();
        ASSERT_TRUE(
            WaitFor([&] { return CountLog(root, "Connected and subscribed, starting message loop") > before; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto start = std::chrono::steady_clock::now();
        controller.Stop();
        const auto took = std::chrono::steady_clock::now() - start;
        if (item.answered) {
            EXPECT_LT(took, std::chrono::milliseconds(1500));
            ASSERT_TRUE(WaitFor([&] { return !peer.Events("ended", 0).empty(); }));
            const auto ended = peer.Events("ended", 0).front();
            EXPECT_TRUE(ended["agentClosed"].get<bool>());
            EXPECT_EQ(ended["code"], 1000);
            EXPECT_EQ(CountLog(root, "WebSocket disconnected successfully"), 1u);
        } else {
            EXPECT_LT(took, timing.ioTimeout + std::chrono::milliseconds(1500));
            EXPECT_EQ(CountLog(root, "Close timeout, closing socket"), 1u);
        }
    }
}

// A name resolution that never answers: neither Stop nor the watchdog waits for it.
TEST_F(HubControllerTest, ANameResolutionThatNeverAnswersDoesNotHoldStop) {
    std::promise<void> release;
    std::atomic<int> asked{0};
    WebSocketManager::Resolver never = [gate = release.get_future().share(), &asked](const std::string&,
                                                                                     const std::string&) {
        ++asked;
        gate.wait();
        return std::vector<std::string>{"127.0.0.1"};
    };
    MessageController::Timing timing = FastTiming();
    timing.reconnectionDelay = std::chrono::milliseconds(30000);
    timing.ioTimeout = std::chrono::milliseconds(30000);
    MessageController controller("https://localhost:8443/hub", "H", "G", Silent(), timing, never);
    controller.Start();
    ASSERT_TRUE(WaitFor([&] { return asked.load() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    controller.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(CountLog(root, "MessageController stopped"), 1u);
    release.set_value();
}

// At the most detailed level the hub texts in the log carry neither the task's secrets nor the
// agent GUID, sent or received.
TEST_F(HubControllerTest, TheLogShowsNoTaskSecretNorTheAgentGuid) {
    LogAtLevel("8");
    const std::string guid = "5b0d7c1e-9a3f-4c2e-8d1b-2f6e7a9c0d4e";
    const json task{{"data", {{"parameters", {{"password", "hunter2-pw"}, {"accessToken", "tok-3xq"}}}}}};
    const json request{
        {"arguments", json::array({{{"data", task.dump()},
                                    {"messageType", 2},
                                    {"source", {{"identifier", "console"}, {"name", "c"}, {"tenant", "0"}}},
                                    {"target", {{"identifier", guid}, {"name", "H"}, {"tenant", "0"}}}}})},
        {"target", "OnMessage"},
        {"type", 1}};
    auto peer = Peer(json::array({HubPeer::WelcomeThen({HubPeer::Send(request.dump() + "\x1e"), {{"sleep", 30}}})}));
    // The answer echoes the request whole and names the agent, as a task's answer does.
    auto processor = std::make_shared<ScriptedProcessor>([&guid](const json& message) {
        return std::vector<json>{json{{"guid", guid}, {"echo", message}}};
    });
    MessageController controller(peer.Url(), "H", guid, processor, FastTiming());
    controller.Start();
    ASSERT_TRUE(WaitFor([&] { return peer.Frames(0).size() >= 3; }));
    controller.Stop();
    ASSERT_NE(peer.Frames(0)[1].find(guid), std::string::npos);  // the hub itself gets the GUID
    for (const std::string& secret : {guid, std::string("hunter2-pw"), std::string("tok-3xq")})
        EXPECT_EQ(CountLog(root, secret), 0u) << secret;
    EXPECT_GE(CountLog(root, "Sending message: "), 3u);
    EXPECT_GE(CountLog(root, "5b0d7c1e-****"), 3u);  // the subscription, the request, the answer
}

TEST_F(HubControllerTest, StopReturnsPromptlyWhereverTheLoopWaits) {
    SilentListener silentTls;
    auto peer = Peer(json::array({HubPeer::WelcomeThen({{{"sleep", 60}}})}));
    const struct {
        std::string name;
        std::string url;
        std::string reached;
    } cases[] = {
        {"pause", "https://127.0.0.1:" + std::to_string(ClosedPort()), "Reconnect failed, will retry"},
        {"blocked receive", peer.Url(), "Connected and subscribed, starting message loop"},
        {"tls handshake", "https://127.0.0.1:" + std::to_string(silentTls.Port()), "Trying to establish a connection"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        MessageController::Timing timing = FastTiming();
        timing.reconnectionDelay = std::chrono::milliseconds(30000);
        timing.ioTimeout = std::chrono::milliseconds(30000);
        const auto before = CountLog(root, item.reached);
        MessageController controller(item.url, "H", "G", Silent(), timing);
        controller.Start();
        ASSERT_TRUE(WaitFor([&] { return CountLog(root, item.reached) > before; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto start = std::chrono::steady_clock::now();
        controller.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    }
}

}  // namespace
