#include "CORE/CommunicationSystem/Service/WebSocket/AdministrationManager.h"
#include "CORE/CommunicationSystem/Service/WebSocket/ServerMessageProcessor.h"
#include "Tests/Administration/AdministrationFixture.h"
#include "Tests/IO/HubPeer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace {

using Korvel::Common::IO::SuscribeInfo;
using Korvel::CORE::AdministrationManager;
using Korvel::CORE::ServerMessageProcessor;
using Korvel::Testing::AdministrationTest;
using Korvel::Testing::HubPeer;
using Korvel::Testing::WaitFor;
using nlohmann::json;

class AdministrationManagerTest : public AdministrationTest {
protected:
    void SetUp() override {
        AdministrationTest::SetUp();
        root.UseHostClock();
        Korvel::Common::IO::MessageController::Timing timing;
        timing.reconnectionDelay = std::chrono::milliseconds(200);
        timing.ioTimeout = std::chrono::milliseconds(1500);
        manager = std::make_unique<AdministrationManager>(
            std::make_shared<ServerMessageProcessor>(actionSystem, validator, coreModule, identification), timing);
    }
    void TearDown() override {
        manager.reset();
        AdministrationTest::TearDown();
    }
    static SuscribeInfo Info(const std::string& url) { return SuscribeInfo{"HW-HASH", GUID, url, true}; }
    static std::string DeadUrl() {
        boost::asio::io_context io;
        boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
        return "https://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port());
    }
    // The hub invocation that carries a task, as the hub sends it (ended by the record separator).
    static std::string TaskInvocation(const json& task) {
        const json message = {
            {"type", 1}, {"target", "OnMessage"}, {"arguments", {{{"data", task.dump()}, {"messageType", 0}}}}};
        return message.dump() + "\x1e";
    }

    std::unique_ptr<AdministrationManager> manager;
};

TEST_F(AdministrationManagerTest, HubTaskIsRunAndAnsweredOverTheConnection) {
    HubPeer peer(json::array({HubPeer::WelcomeThen(
                     {HubPeer::Send(TaskInvocation(Task(5, 0, 504))), HubPeer::Recv(), {{"sleep", 30}}})}),
                 root.Root() / "hub.jsonl");
    manager->Start(Info(peer.Url()));
    EXPECT_TRUE(manager->IsRunning());
    ASSERT_TRUE(WaitFor([&] { return peer.Frames(0).size() >= 3; }, std::chrono::seconds(10))) << LogText();
    const auto frame = peer.Frames(0)[2];
    ASSERT_EQ(frame.back(), '\x1e');
    const auto answer = json::parse(frame.substr(0, frame.size() - 1));
    EXPECT_EQ(answer["target"], "SendMessageWeb");
    const auto data = json::parse(answer["arguments"][0]["data"].get<std::string>());
    EXPECT_EQ(json::parse(Base64Decode(data["partition"].get<std::string>()))["taskStatus"], "2");
    EXPECT_EQ(Ran().size(), 1u);
    EXPECT_TRUE(manager->IsConnected());

    // Connected: a second start keeps the connection.
    manager->Start(Info(peer.Url()));
    EXPECT_EQ(Logged("[WEBSOCKET] AdministrationManager::Start, already connected, no action needed"), 1u);
    EXPECT_EQ(peer.Events("path").size(), 1u);

    manager->Stop();
    EXPECT_FALSE(manager->IsRunning());
    EXPECT_FALSE(manager->IsConnected());
    manager->Stop();
    EXPECT_EQ(Logged("About to stop websocket administration manager"), 1u);
}

TEST_F(AdministrationManagerTest, DisconnectedClientIsReplaced) {
    manager->Start(Info(DeadUrl()));
    EXPECT_TRUE(manager->IsRunning());
    EXPECT_FALSE(manager->IsConnected());
    HubPeer peer(json::array({HubPeer::WelcomeThen({{{"sleep", 30}}})}), root.Root() / "hub.jsonl");
    manager->Start(Info(peer.Url()));
    EXPECT_EQ(LevelsOf("[WEBSOCKET] AdministrationManager::Start, controller exists but disconnected, restarting"),
              std::vector<std::string>{"WRN"});
    ASSERT_TRUE(WaitFor([&] { return manager->IsConnected(); }, std::chrono::seconds(10)));
    // The peer logs the connection on its own time.
    EXPECT_TRUE(WaitFor([&] { return peer.Events("path").size() == 1; }));
}

}  // namespace
