#include "CORE/CommunicationSystem/Service/ServiceHandler.h"
#include "Tests/Administration/AdministrationFixture.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/PeerProcess.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <fstream>
#include <sstream>

namespace {

using Korvel::Common::ActionResponse;
using Korvel::Common::IO::SuscribeInfo;
using Korvel::CORE::ServiceHandler;
using Korvel::Testing::AdministrationTest;
using Korvel::Testing::RunProgram;
using nlohmann::json;

// A loopback port that nothing listens on any more.
unsigned short FreePort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

class ServiceHandlerTest : public AdministrationTest {
protected:
    void SetUp() override {
        AdministrationTest::SetUp();
        database = std::make_unique<Korvel::Testing::OpenDataBaseV2>(root);
        Korvel::Testing::Sqlite3(database->path,
                                 "CREATE TABLE CONFIGURATION_MANAGER (id INTEGER NOT NULL, name TEXT NOT NULL, value "
                                 "TEXT NOT NULL, CONSTRAINT PK_CONFIGURATION_MANAGER_id PRIMARY KEY (id), CONSTRAINT "
                                 "UK_CONFIGURATION_MANAGER_name UNIQUE (name));");
        Korvel::Common::IO::MessageController::Timing timing;
        timing.reconnectionDelay = std::chrono::milliseconds(200);
        timing.ioTimeout = std::chrono::milliseconds(1500);
        handler = std::make_unique<ServiceHandler>(timing);
    }
    void TearDown() override {
        handler.reset();
        database.reset();
        AdministrationTest::TearDown();
    }

    void Setting(const std::string& name, const std::string& value) {
        Korvel::Testing::Sqlite3(
            database->path,
            "INSERT OR REPLACE INTO CONFIGURATION_MANAGER (name, value) VALUES ('" + name + "', '" + value + "');");
    }
    void StartRest(int port = 0) { handler->StartRest(port, actionSystem, validator, coreModule, identification); }
    void InitWebSocket() { handler->InitWebSocket(actionSystem, validator, coreModule, identification); }
    static SuscribeInfo Hub(bool on, const std::string& url = "") {
        return SuscribeInfo{"HW-HASH", GUID, url.empty() ? DeadHub() : url, on};
    }
    // A hub address where nothing answers: the hub client keeps trying.
    static std::string DeadHub() {
        static const std::string url = "https://127.0.0.1:" + std::to_string(FreePort());
        return url;
    }

    static bool Listening(unsigned short port) {
        std::string output;
        RunProgram({"/usr/bin/ss", "-ltnH"}, &output);
        return output.find(":" + std::to_string(port) + " ") != std::string::npos;
    }
    int PostTask(unsigned short port) {
        const auto bodyFile = root.Root() / "request";
        std::ofstream(bodyFile) << Task(5, 0, 504).dump();
        std::string output;
        RunProgram(
            {"/usr/bin/curl", "-s", "--noproxy", "*", "--cacert", (root.Bin() / "cert.pem").string(), "-o", "/dev/null",
             "-w", "%{http_code}", "-X", "POST", "--data-binary", "@" + bodyFile.string(), "-H",
             std::string("Authorization: Bearer ") + GUID, "https://127.0.0.1:" + std::to_string(port) + "/task"},
            &output);
        return std::atoi(output.c_str());
    }

    std::unique_ptr<Korvel::Testing::OpenDataBaseV2> database;
    std::unique_ptr<ServiceHandler> handler;
};

TEST_F(ServiceHandlerTest, EnabledNotificationServerKeepsTheEndpointClosedUntilARestartLeavesTheHub) {
    Setting("NOTIFICATION_SERVER_STATUS", "1");
    const auto port = FreePort();
    InitWebSocket();
    StartRest(port);
    EXPECT_EQ(LevelsOf("The REST service will not be started."), std::vector<std::string>{"INF"});
    EXPECT_EQ(handler->RestPort(), 0u);
    EXPECT_FALSE(Listening(port));

    handler->Restart(Hub(false));
    handler->Synchronize();
    EXPECT_EQ(handler->RestPort(), port);
    EXPECT_TRUE(Listening(port));
    EXPECT_EQ(PostTask(port), 200);
    EXPECT_FALSE(handler->SuscribeInfoChange(Hub(false)));
    EXPECT_TRUE(handler->SuscribeInfoChange(Hub(true)));
}

TEST_F(ServiceHandlerTest, DisabledNotificationServerStartsTheEndpoint) {
    StartRest();
    EXPECT_EQ(Logged("The REST service will be started..."), 1u);
    ASSERT_NE(handler->RestPort(), 0u);
    EXPECT_EQ(PostTask(handler->RestPort()), 200);
    // A new StartRest replaces the endpoint: the old port closes.
    const auto first = handler->RestPort();
    const auto second = FreePort();
    StartRest(second);
    EXPECT_EQ(handler->RestPort(), second);
    EXPECT_FALSE(Listening(first));
    EXPECT_EQ(PostTask(second), 200);
}

TEST_F(ServiceHandlerTest, PortInUseLeavesTheEndpointStopped) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor taken(io, {boost::asio::ip::make_address("::"), 0});
    StartRest(taken.local_endpoint().port());
    EXPECT_EQ(handler->RestPort(), 0u);
    EXPECT_EQ(LevelsOf("Unable to start the REST service: "), std::vector<std::string>{"ERR"});
}

TEST_F(ServiceHandlerTest, StopModesStopTheirChannelsOnly) {
    StartRest();
    InitWebSocket();
    const auto port = handler->RestPort();
    Setting("NOTIFICATION_SERVER_STATUS", "1");
    Setting("NOTIFICATION_SERVER_VALUE", DeadHub());
    handler->StartWebSocket(identification);
    handler->Synchronize();
    EXPECT_TRUE(handler->IsWebSocketRunning());
    EXPECT_FALSE(handler->IsWebSocketConnected());

    handler->Stop(Korvel::CORE::WEBSOCKET_ONLY);
    handler->Synchronize();
    EXPECT_FALSE(handler->IsWebSocketRunning());
    EXPECT_EQ(PostTask(port), 200);

    handler->StartWebSocket(identification);
    handler->Stop(Korvel::CORE::REST_ONLY);
    handler->Synchronize();
    EXPECT_TRUE(handler->IsWebSocketRunning());
    EXPECT_FALSE(Listening(port));

    handler->Restart(Hub(false));
    handler->Stop(Korvel::CORE::REST_AND_WEBSOCKET);
    handler->Synchronize();
    EXPECT_FALSE(handler->IsWebSocketRunning());
    EXPECT_FALSE(Listening(port));
    EXPECT_EQ(Logged("About to stop service handler"), 3u);
}

TEST_F(ServiceHandlerTest, HubStartNeedsItsSettingsAndCollaborators) {
    handler->StartWebSocket(identification);
    handler->Synchronize();
    EXPECT_EQ(Logged("Invalid pointer by messageProcessor and administrationManager"), 1u);
    InitWebSocket();
    struct Case {
        const char* status;
        const char* url;  // null: none stored
        bool identity;
        const char* line;
    } cases[] = {
        {"0", "https://127.0.0.1:1", true, "Not started: notification server is not enabled"},
        {"1", nullptr, true, "Not started: notification server URL is not configured"},
        {"1", "", true, "Not started: notification server URL is not configured"},
        {"1", "https://127.0.0.1:1/conserver/hub", true, "Not started: communication node is conserver"},
        {"1", "https://127.0.0.1:1", false, "Invalid pointer of identificationSystem"},
    };
    for (const auto& c : cases) {
        Setting("NOTIFICATION_SERVER_STATUS", c.status);
        Korvel::Testing::Sqlite3(database->path,
                                 "DELETE FROM CONFIGURATION_MANAGER WHERE name = 'NOTIFICATION_SERVER_VALUE';");
        if (c.url) Setting("NOTIFICATION_SERVER_VALUE", c.url);
        std::weak_ptr<Korvel::Common::IIdentificationSystem> identity;
        if (c.identity) identity = identification;
        const auto before = Logged(c.line);
        handler->StartWebSocket(identity);
        handler->Synchronize();
        EXPECT_EQ(Logged(c.line), before + 1) << c.line;
        EXPECT_FALSE(handler->IsWebSocketRunning()) << c.line;
    }
    Setting("NOTIFICATION_SERVER_VALUE", DeadHub());
    handler->StartWebSocket(identification);
    handler->Synchronize();
    EXPECT_TRUE(handler->IsWebSocketRunning());
    EXPECT_FALSE(handler->SuscribeInfoChange(Hub(true)));
}

TEST_F(ServiceHandlerTest, HubManagerIsMadeOnceAndOnlyFromLiveCollaborators) {
    handler->InitWebSocket(actionSystem, validator, std::weak_ptr<Korvel::Common::IModule>(), identification);
    handler->Restart(Hub(true));
    handler->Synchronize();
    EXPECT_EQ(Logged("Invalid pointers, can not create messageProcessor"), 1u);
    EXPECT_EQ(Logged("Restart requested but InitWebSocket was never called"), 1u);

    InitWebSocket();
    handler->Restart(Hub(true));
    handler->Synchronize();
    EXPECT_EQ(LevelsOf("Null pointers, only occurs when the agent is started."), std::vector<std::string>{"WRN"});
    EXPECT_FALSE(handler->IsWebSocketRunning());

    StartRest();
    handler->Restart(Hub(true));
    handler->Synchronize();
    EXPECT_TRUE(handler->IsWebSocketRunning());
    EXPECT_EQ(handler->RestPort(), 0u);
    // A second InitWebSocket keeps the running manager.
    InitWebSocket();
    EXPECT_EQ(Logged("Invalid pointers, can not create messageProcessor"), 2u);
    EXPECT_TRUE(handler->IsWebSocketRunning());
}

// The task's own action switches to the hub: the switch waits for the task's answer, which goes out.
TEST_F(ServiceHandlerTest, TaskWhoseActionEnablesTheHubGetsItsAnswerThenTheEndpointCloses) {
    StartRest();
    InitWebSocket();
    const auto port = handler->RestPort();
    Answer([this] {
        handler->Restart(Hub(true));
        return ActionResponse();
    });
    EXPECT_EQ(PostTask(port), 200);
    handler->Synchronize();
    EXPECT_EQ(handler->RestPort(), 0u);
    EXPECT_FALSE(Listening(port));
    EXPECT_TRUE(handler->IsWebSocketRunning());
    EXPECT_EQ(Ran().size(), 1u);
}

}  // namespace
