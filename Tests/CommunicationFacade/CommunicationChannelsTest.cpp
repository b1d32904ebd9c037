// The facade's push channels and administration handler against real peers: mosquitto for the MQTT
// channel, mosquitto over TLS as the IoT Hub stand-in, the local "/task" endpoint and a hub address
// where nothing answers. The registration answers come from a scripted client manager; the channels
// are the real classes with short waits.
#include "Base/Common/ActionSystem/ActionResponse.h"
#include "Base/Common/ActionSystem/ModuleAction.h"
#include "CORE/CommunicationSystem/Client/AZUREIOT/AzureIoTClient.h"
#include "CORE/CommunicationSystem/Client/MQTT/MqttClient.h"
#include "CORE/CommunicationSystem/CommunicationSystem.h"
#include "CORE/CommunicationSystem/Service/ServiceHandler.h"
#include "CORE/ModuleSystem/ModuleValidator.h"
#include "Tests/PushChannels/IoTHubFixture.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/FakeClientManager.h"
#include "Tests/Support/FakeIdentificationSystem.h"
#include "Tests/Support/FixtureModules.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/MockActionSystem.h"
#include "Tests/Support/MockCommunicationIPC.h"
#include "Tests/Support/MockModule.h"

#include <gmock/gmock.h>

#include <atomic>
#include <deque>

namespace communication_channels_test {

using namespace std::chrono_literals;
using Korvel::CORE::AzureIoTClient;
using Korvel::CORE::CommunicationComponents;
using Korvel::CORE::CommunicationSystem;
using Korvel::CORE::MqttClient;
using Korvel::CORE::MqttConnectionInfo;
using Korvel::CORE::RegisterResponse;
using Korvel::CORE::ServiceHandler;
using Korvel::Testing::MosquittoBroker;
using Korvel::Testing::WaitForAgentLog;
using Korvel::Testing::WaitUntil;
using testing::NiceMock;

constexpr const char* GUID = "5d41402a-bc4b-4a76-b971-9d911017c592";

/// Registrations that hand the facade the queued answers, one each.
class AnsweringClientManager : public Korvel::Testing::FakeClientManager {
public:
    CommunicationComponents::RegisterAnswerHandler onAnswer;
    std::deque<RegisterResponse> answers;

    bool RegisterAgent() override {
        RegisterResponse answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        onAnswer(answer);
        return answer.status.value_or(false);
    }
};

/// The real channels with short waits; each creation counted, the IoT Hub client on the stand-in's port.
class ChannelComponents : public CommunicationComponents {
public:
    std::shared_ptr<NiceMock<Korvel::Testing::MockCommunicationIPC>> ipc =
        std::make_shared<NiceMock<Korvel::Testing::MockCommunicationIPC>>();
    std::shared_ptr<AnsweringClientManager> manager = std::make_shared<AnsweringClientManager>();
    std::atomic<int> mqttClients{0};
    std::atomic<int> iotClients{0};
    std::atomic<unsigned short> hubPort{0};
    /// How long the IoT Hub client retries after a loss.
    std::chrono::milliseconds iotRetryWindow = 20s;
    ServiceHandler* handler = nullptr;

    std::shared_ptr<Korvel::Common::ICommunicationIPC> CreateIPCEndpoint(Korvel::Common::CodeModes,
                                                                         Korvel::CORE::IPCMessageCallback,
                                                                         Korvel::CORE::IPCSessionCallback) override {
        return ipc;
    }
    std::shared_ptr<Korvel::CORE::IClientManager> CreateClientManager(
        std::weak_ptr<Korvel::Common::IDataBase>, RegisterAnswerHandler onAnswer,
        std::weak_ptr<Korvel::Common::IIdentificationSystem>) override {
        manager->onAnswer = std::move(onAnswer);
        return manager;
    }
    std::unique_ptr<MqttClient> CreateMqttClient(Korvel::CORE::NotifyTaskCallback onTask,
                                                 std::function<void()> onClosed,
                                                 Korvel::CORE::AgentInstallerCallback onInstaller,
                                                 MqttConnectionInfo description) override {
        ++mqttClients;
        Korvel::CORE::MqttTimings timings;
        timings.reconnectionDelay = 200ms;
        timings.disconnectTimeout = 1000ms;
        return std::make_unique<MqttClient>(std::move(onTask), std::move(onClosed), std::move(onInstaller),
                                            std::move(description), timings);
    }
    std::unique_ptr<AzureIoTClient> CreateAzureIoTClient(std::string connectionString,
                                                         Korvel::CORE::NotifyTaskCallback onTask,
                                                         Korvel::CORE::AgentInstallerCallback onInstaller) override {
        ++iotClients;
        Korvel::CORE::AzureIoTTimings timings;
        timings.port = hubPort.load();
        timings.workStep = 20ms;
        timings.firstRetry = 50ms;
        timings.retryWindow = iotRetryWindow;
        timings.disconnectTimeout = 1000ms;
        return std::make_unique<AzureIoTClient>(std::move(connectionString), std::move(onTask), std::move(onInstaller),
                                                timings);
    }
    std::unique_ptr<ServiceHandler> CreateServiceHandler() override {
        Korvel::Common::IO::MessageController::Timing timing;
        timing.reconnectionDelay = 200ms;
        timing.ioTimeout = 1500ms;
        auto made = std::make_unique<ServiceHandler>(timing);
        handler = made.get();
        return made;
    }
};

/// The facade with its channel refresh reachable.
class ChannelFacade : public CommunicationSystem {
public:
    using CommunicationSystem::CommunicationSystem;
    using CommunicationSystem::RefreshChannels;
};

class CommunicationChannels : public testing::Test {
protected:
    void SetUp() override {
        root.UseHostClock();
        Korvel::Testing::LogAtLevel(7);
        Korvel::Testing::Sqlite3(
            v2.path,
            "CREATE TABLE IF NOT EXISTS CONFIGURATION_MANAGER (id INTEGER NOT NULL, name TEXT NOT "
            "NULL, value TEXT NOT NULL, CONSTRAINT PK_CM_id PRIMARY KEY (id), CONSTRAINT UK_CM_name "
            "UNIQUE (name));");
        identity->SetGuid(GUID);
        identity->SetHwHash("HW-HASH");
        facade = std::make_unique<ChannelFacade>(std::weak_ptr<Korvel::Common::IDataBase>(),
                                                 Korvel::Common::SERVICE_MODE, identity, components);
        facade->RegisterCallback(std::function<void(bool)>([](bool) {}));
    }
    void TearDown() override { facade.reset(); }

    void StartBroker(bool anonymous = true) {
        MosquittoBroker::Options options;
        options.folder = root.Root() / "broker";
        options.allowAnonymous = anonymous;
        if (!anonymous) options.users = {{"someone", "not-the-agent"}};
        broker = std::make_unique<MosquittoBroker>(options);
    }
    void StartHub() {
        MosquittoBroker::Options options;
        options.folder = root.Root() / "hub";
        options.tlsCertName = "server";
        options.acl = Korvel::Testing::HUB_ACL;
        hub = std::make_unique<MosquittoBroker>(options);
        components->hubPort = hub->Port();
    }
    static std::string RemoteMessaging(const std::string& key = Korvel::Testing::HUB_KEY) {
        return nlohmann::json{{"connectionString", "HostName=localhost;DeviceId=G-1;SharedAccessKey=" + key}}.dump();
    }
    /// Creates the IoT Hub client and waits for its subscription at the stand-in.
    void ConnectIot(std::size_t subscriptions = 1) {
        facade->CreateAzureIotClient(RemoteMessaging());
        ASSERT_TRUE(hub->WaitForLog("G-1 1 devices/G-1/messages/devicebound/#", subscriptions)) << ChannelLog();
        ASSERT_TRUE(WaitUntil([&] { return facade->IsConnectedToMessaging(); })) << ChannelLog();
    }
    /// The agent's IoT Hub lines, for failure messages.
    std::string ChannelLog() const {
        std::string text;
        for (const auto& line : Korvel::Testing::ReadLogLines(root.LogFile()))
            if (line.find("IoT") != std::string::npos || line.find("IOT") != std::string::npos) text += line + "\n";
        return text;
    }

    RegisterResponse Answer(const std::string& brokerIp, unsigned short port = 0) const {
        RegisterResponse answer;
        answer.status = true;
        answer.guid = GUID;
        answer.brokerIp = brokerIp;
        answer.brokerPort = port ? port : (broker ? broker->Port() : 1);
        answer.topic = std::string("agents/") + GUID;
        answer.responseTopic = "responses";
        return answer;
    }
    /// Connects the registration-mode MQTT client through a refresh and waits for its subscription.
    void ConnectMqtt() {
        facade->RefreshChannels(Answer("127.0.0.1"));
        ASSERT_TRUE(broker->WaitForLog(std::string(GUID) + " 1 agents/" + GUID));
        ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "Mqtt connected!"));
    }
    MqttConnectionInfo Messaging() const {
        MqttConnectionInfo info;
        info.broker = "127.0.0.1";
        info.port = std::to_string(broker->Port());
        info.guid = GUID;
        info.topic = "metaData";
        info.messaging = true;
        return info;
    }
    void Setting(const std::string& name, const std::string& value) {
        Korvel::Testing::Sqlite3(v2.path, "INSERT OR REPLACE INTO CONFIGURATION_MANAGER (name, value) VALUES ('" +
                                              name + "', '" + value + "');");
    }
    void StartAdministration() {
        facade->InitWebSocket(actionSystem, validator, coreModule, identity);
        facade->StartRestService(actionSystem, validator, coreModule, identity);
        ASSERT_NE(components->handler, nullptr);
    }
    static bool Listening(unsigned short port) {
        std::string output;
        Korvel::Testing::RunProgram({"/usr/bin/ss", "-ltnH"}, &output);
        return output.find(":" + std::to_string(port) + " ") != std::string::npos;
    }
    std::size_t Logged(const std::string& needle) const {
        return Korvel::Testing::CountAgentLog(root.LogFile(), needle);
    }
    std::vector<std::string> Levels(const std::string& needle) const {
        std::vector<std::string> levels;
        for (const auto& line : Korvel::Testing::FindLogLines(root.LogFile(), needle)) levels.push_back(line.level);
        return levels;
    }
    Korvel::Common::CommunicationsInfo Settings(const std::string& address) const {
        Korvel::Common::CommunicationsInfo settings;
        settings.port = 0;
        settings.serverAddress.push(address);
        return settings;
    }

    Korvel::Testing::TestRoot root;
    Korvel::Testing::OpenDataBaseV2 v2{root};
    std::shared_ptr<ChannelComponents> components = std::make_shared<ChannelComponents>();
    std::shared_ptr<Korvel::Testing::FakeIdentificationSystem> identity =
        std::make_shared<Korvel::Testing::FakeIdentificationSystem>();
    std::shared_ptr<NiceMock<Korvel::Testing::MockActionSystem>> actionSystem =
        std::make_shared<NiceMock<Korvel::Testing::MockActionSystem>>();
    std::shared_ptr<NiceMock<Korvel::Testing::MockModule>> coreModule =
        std::make_shared<NiceMock<Korvel::Testing::MockModule>>();
    std::shared_ptr<Korvel::CORE::ModuleValidator> validator =
        std::make_shared<Korvel::CORE::ModuleValidator>(std::make_unique<Korvel::Testing::FixtureModules>());
    std::unique_ptr<MosquittoBroker> broker;
    std::unique_ptr<MosquittoBroker> hub;
    std::unique_ptr<ChannelFacade> facade;
};

TEST_F(CommunicationChannels, TheSecondAcceptedRegistrationConnectsTheGuidToTheNamedBrokerWithKeepAlive180) {
    StartBroker();
    components->manager->answers = {Answer("127.0.0.1"), Answer("127.0.0.1")};
    EXPECT_TRUE(facade->RegisterAgent());
    EXPECT_EQ(components->mqttClients, 0) << "the first accepted answer leaves the channels alone";
    EXPECT_TRUE(facade->RegisterAgent());
    ASSERT_TRUE(broker->WaitForLog(std::string(" as ") + GUID + " ")) << "no client with the GUID as its id";
    std::string connect;
    for (const auto& line : broker->LogLines())
        if (line.find(std::string(" as ") + GUID + " ") != std::string::npos) connect = line;
    EXPECT_NE(connect.find("k180"), std::string::npos) << connect;
    EXPECT_EQ(components->mqttClients, 1);
    EXPECT_EQ(Logged("Mqtt Information: "), 1u);
    EXPECT_EQ(Levels("Creating MQTT client"), std::vector<std::string>{"INF"});
}

TEST_F(CommunicationChannels, TheMqttStepOfARefreshKeepsAConnectedClientAndGivesWayToAnIotHubClient) {
    StartBroker();
    StartHub();
    // "null" names no broker: no client.
    facade->RefreshChannels(Answer("null"));
    EXPECT_EQ(components->mqttClients, 0);
    EXPECT_EQ(Logged("Mqtt Information"), 0u);

    ConnectMqtt();
    EXPECT_EQ(components->mqttClients, 1);
    struct Case {
        const char* name;
        RegisterResponse answer;
    };
    const std::vector<Case> cases = {
        {"another broker", Answer("127.0.0.1", Korvel::Testing::FreeLoopbackPort())},
        {"no broker", Answer("null")},
        {"the same broker", Answer("127.0.0.1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        facade->RefreshChannels(c.answer);
        EXPECT_EQ(components->mqttClients, 1);
        EXPECT_EQ(Logged("MQTT Connection info changed"), 0u);
        EXPECT_EQ(Logged("Closing Mqtt client"), 0u);
    }
    EXPECT_EQ(broker->CountLog(std::string(" as ") + GUID + " "), 1u) << "the connected client was not touched";
    EXPECT_FALSE(facade->IsConnectedToMessaging()) << "a registration-mode client is no messaging channel";

    ConnectIot();
    facade->RefreshChannels(Answer("127.0.0.1"));
    EXPECT_EQ(Levels("Closing Mqtt client"), std::vector<std::string>{"INF"});
    EXPECT_TRUE(broker->WaitForLog(std::string("Client ") + GUID + " disconnected"));
    EXPECT_EQ(components->mqttClients, 1) << "no new MQTT client while the IoT Hub client exists";
    EXPECT_TRUE(facade->IsConnectedToMessaging());
}

TEST_F(CommunicationChannels, ANodeAddressNamingTheConserverDropsTheMessagingChannels) {
    StartBroker();
    StartHub();
    struct Case {
        const char* address;
        bool dropped;
    };
    const std::vector<Case> cases = {
        {"https://127.0.0.1:1/repserver", false},
        {"https://127.0.0.1:1/CONSERVER", true},
        {"https://127.0.0.1:1/ConServer/api", true},
    };
    std::size_t subscriptions = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        facade->Set(Settings(c.address));
        auto messaging = Messaging();
        facade->MqttManager(messaging);
        ASSERT_TRUE(broker->WaitForLog(std::string(GUID) + " 1 metaData", ++subscriptions));
        ConnectIot(subscriptions);
        const int mqttMade = components->mqttClients.load(), iotMade = components->iotClients.load();
        facade->RefreshChannels(Answer("null"));
        // The IoT Hub client, kept, stops the MQTT client in the same refresh; dropped, both go.
        EXPECT_TRUE(broker->WaitForLog(std::string("Client ") + GUID + " disconnected", subscriptions));
        EXPECT_EQ(facade->IsConnectedToMessaging(), !c.dropped);
        EXPECT_EQ(components->mqttClients, mqttMade);
        EXPECT_EQ(components->iotClients, iotMade);
        if (!c.dropped) facade->StopAzureIotClient();
        EXPECT_TRUE(hub->WaitForLog("Client G-1 disconnected", subscriptions));
    }
    EXPECT_EQ(Logged("Closing Mqtt client"), 1u) << "only the kept IoT Hub client stopped MQTT by name";
}

TEST_F(CommunicationChannels, TheIotHubClientIsMadeOncePerConnectionString) {
    StartHub();
    ConnectIot();
    facade->CreateAzureIotClient(RemoteMessaging());
    EXPECT_EQ(components->iotClients, 1);
    EXPECT_EQ(hub->CountLog(" as G-1 "), 1u) << "initialised once";

    facade->CreateAzureIotClient(R"({"type":0})");
    EXPECT_EQ(Levels("Connection string does not exist "), std::vector<std::string>{"ERR"});
    EXPECT_EQ(components->iotClients, 1);
    EXPECT_TRUE(facade->IsConnectedToMessaging());
    EXPECT_THROW(facade->CreateAzureIotClient("not json"), nlohmann::json::exception);
    EXPECT_EQ(components->iotClients, 1);

    facade->CreateAzureIotClient(RemoteMessaging(Base64Encode("another-key")));
    EXPECT_EQ(Levels("Connection string was changed, creating a new IOT connection"), std::vector<std::string>{"INF"});
    EXPECT_EQ(Levels("Closing AzureIot client"), std::vector<std::string>{"INF"});
    EXPECT_EQ(components->iotClients, 2);
    EXPECT_TRUE(hub->WaitForLog(" as G-1 ", 2));
    for (const auto& line : Korvel::Testing::ReadLogLines(root.LogFile()))
        for (const auto& key : {Korvel::Testing::HUB_KEY, Base64Encode("another-key")})
            EXPECT_EQ(line.find(key), std::string::npos) << line;
}

TEST_F(CommunicationChannels, ABrokerRefusingTheClientHasItReleasedByItsCloseNoticeAndTheNextCallMakesANewOne) {
    StartBroker(false);
    auto info = Messaging();
    facade->MqttManager(info);
    ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "Closing Mqtt client"));
    EXPECT_TRUE(WaitForAgentLog(root.LogFile(), "Mqtt unable to connect not_authorized"));
    EXPECT_FALSE(facade->IsConnectedToMessaging());
    facade->MqttManager(info);
    EXPECT_EQ(Logged("Creating MQTT client"), 2u);
    EXPECT_EQ(components->mqttClients, 2);
    ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "Closing Mqtt client", 2));
}

TEST_F(CommunicationChannels, AfterTheIotHubRetriesAreExhaustedTheNextRefreshMakesTheClientAgain) {
    components->iotRetryWindow = 600ms;
    StartHub();
    ConnectIot();
    hub->Kill();
    ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "IoT Hub retry exhausted, triggering immediate re-registration"));
    EXPECT_EQ(Levels("IoT Hub retry exhausted, triggering immediate re-registration"), std::vector<std::string>{"WRN"});
    EXPECT_TRUE(WaitUntil([&] { return !facade->IsConnectedToMessaging(); }));
    hub->Start();
    facade->RefreshChannels(Answer("null"));
    EXPECT_EQ(components->iotClients, 2);
    ASSERT_TRUE(hub->WaitForLog("G-1 1 devices/G-1/messages/devicebound/#", 2));
    EXPECT_TRUE(WaitUntil([&] { return facade->IsConnectedToMessaging(); }));
    // The flag was used up: the next refresh keeps the client.
    facade->RefreshChannels(Answer("null"));
    EXPECT_EQ(components->iotClients, 2);
}

TEST_F(CommunicationChannels, PushedTasksAndInstallerRequestsReachTheStoredCallbacks) {
    StartBroker();
    auto info = Messaging();
    facade->MqttManager(info);
    ASSERT_TRUE(broker->WaitForLog(std::string(GUID) + " 1 metaData"));
    ASSERT_EQ(broker->Publish("metaData", Korvel::Testing::TaskMessage(1)), 0);
    ASSERT_TRUE(WaitForAgentLog(root.LogFile(), "Unable to rise OnNewNotifyCallback from communication system"));
    EXPECT_EQ(Levels("Unable to rise OnNewNotifyCallback from communication system, no body handle the event"),
              std::vector<std::string>{"ERR"});

    Korvel::Testing::PushRecorder recorder;
    facade->RegisterCallback(
        std::function<void(const Korvel::Common::ActionParameters&,
                           const Korvel::Common::TaskRequest::TaskScheduleType&, ProductCodes, unsigned int)>(
            [notify = recorder.Notify()](const Korvel::Common::ActionParameters& parameters,
                                         const Korvel::Common::TaskRequest::TaskScheduleType& schedule,
                                         ProductCodes product,
                                         unsigned int code) { notify(parameters, schedule, product, code); }));
    ASSERT_EQ(broker->Publish("metaData", Korvel::Testing::TaskMessage(2)), 0);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == 1; }));
    const auto call = recorder.Calls().front();
    EXPECT_EQ(call.product, 0);
    EXPECT_EQ(call.actionCode, 504u);
    EXPECT_EQ(Logged("Unable to rise OnNewNotifyCallback"), 1u);
}

TEST_F(CommunicationChannels, ARefreshSwitchesTheHubOnOrOffAndLeavesTheEndpointWhenItStopsTheHub) {
    facade->Set(Settings("https://127.0.0.1:1/repserver"));
    StartAdministration();
    auto& handler = *components->handler;
    const auto port = handler.RestPort();
    ASSERT_NE(port, 0u);
    EXPECT_TRUE(Listening(port));

    // The hub comes from the stored settings and runs beside the endpoint.
    Setting("NOTIFICATION_SERVER_STATUS", "1");
    Setting("NOTIFICATION_SERVER_VALUE", "https://127.0.0.1:" + std::to_string(Korvel::Testing::FreeLoopbackPort()));
    facade->StartWebSocket(identity);
    handler.Synchronize();
    ASSERT_TRUE(handler.IsWebSocketRunning());

    auto disabled = Answer("null");
    disabled.isEnableServerNotification = false;
    facade->RefreshChannels(disabled);
    handler.Synchronize();
    EXPECT_EQ(Levels("Notification server disabled by registration response, stopping WebSocket"),
              std::vector<std::string>{"INF"});
    EXPECT_FALSE(handler.IsWebSocketRunning());
    EXPECT_EQ(handler.RestPort(), port);
    EXPECT_TRUE(Listening(port));
    facade->RefreshChannels(disabled);
    EXPECT_EQ(Logged("Notification server disabled by registration response"), 1u) << "no hub, nothing to stop";

    // Enabled, with no messaging channel: the hub takes over from the endpoint.
    auto enabled = disabled;
    enabled.isEnableServerNotification = true;
    enabled.serverNotificationUrl = "https://127.0.0.1:" + std::to_string(Korvel::Testing::FreeLoopbackPort());
    facade->RefreshChannels(enabled);
    handler.Synchronize();
    EXPECT_TRUE(handler.IsWebSocketRunning());
    EXPECT_FALSE(handler.SuscribeInfoChange({"HW-HASH", GUID, enabled.serverNotificationUrl, true}));
    EXPECT_FALSE(Listening(port));

    // Stopped from outside, the hub stays off while a messaging channel is connected.
    facade->StopServiceWebClient(Korvel::CORE::WEBSOCKET_ONLY);
    handler.Synchronize();
    ASSERT_FALSE(handler.IsWebSocketRunning());
    StartBroker();
    auto info = Messaging();
    facade->MqttManager(info);
    ASSERT_TRUE(WaitUntil([&] { return facade->IsConnectedToMessaging(); }));
    facade->RefreshChannels(enabled);
    handler.Synchronize();
    EXPECT_EQ(Logged("[WEBSOCKET] Messaging is connected (Azure IoT/MQTT), skipping WebSocket start/restart"), 1u);
    EXPECT_FALSE(handler.IsWebSocketRunning());
}

// The task's registration enables the hub: the switch waits for the task's answer, which goes out.
TEST_F(CommunicationChannels, ATaskWhoseRegistrationEnablesTheHubGetsItsAnswerThenTheEndpointCloses) {
    using testing::_;
    // The mocks answer before the endpoint's threads exist.
    std::atomic<int> registrations{0};
    ON_CALL(*coreModule, GetAction(_, _))
        .WillByDefault([&](unsigned code, const Korvel::Common::ActionParameters& parameters) {
            Korvel::Common::ModuleAction action(parameters);
            action.SetActionCode(code);
            action.SetFunction([&] {
                if (facade->RegisterAgent()) ++registrations;
                return Korvel::Common::ActionResponse();
            });
            return action;
        });
    ON_CALL(*actionSystem, RunAction(_)).WillByDefault([](const Korvel::Common::ModuleAction& action) {
        return action.GetFunction()();
    });

    facade->Set(Settings("https://127.0.0.1:1/repserver"));
    StartAdministration();
    auto& handler = *components->handler;
    const auto port = handler.RestPort();
    ASSERT_TRUE(Listening(port));
    auto enabled = Answer("null");
    enabled.isEnableServerNotification = true;
    enabled.serverNotificationUrl = "https://127.0.0.1:" + std::to_string(Korvel::Testing::FreeLoopbackPort());
    components->manager->answers = {Answer("null"), enabled};
    ASSERT_TRUE(facade->RegisterAgent());
    const auto body = root.Root() / "task.json";
    Korvel::Testing::WriteFile(
        body, R"({"id":5,"data":{"actionCode":504,"applicationCode":0,"parameters":{},"schedule":{"delay":0}}})");
    std::string status;
    Korvel::Testing::RunProgram(
        {"/usr/bin/curl", "-s", "--noproxy", "*", "--max-time", "20", "--cacert", (root.Bin() / "cert.pem").string(),
         "-o", "/dev/null", "-w", "%{http_code}", "-X", "POST", "--data-binary", "@" + body.string(), "-H",
         std::string("Authorization: Bearer ") + GUID, "https://127.0.0.1:" + std::to_string(port) + "/task"},
        &status);
    EXPECT_EQ(status, "200");
    EXPECT_EQ(registrations, 1);
    handler.Synchronize();
    EXPECT_FALSE(Listening(port));
    EXPECT_TRUE(handler.IsWebSocketRunning());
}

TEST_F(CommunicationChannels, AdministrationNeedsLiveCollaboratorsAndTheReleaseClosesEveryChannel) {
    facade->StopServiceWebClient(Korvel::CORE::REST_AND_WEBSOCKET);
    facade->StartWebSocket(identity);
    EXPECT_EQ(components->handler, nullptr) << "stopping or starting the hub makes no handler";
    EXPECT_EQ(Levels("About to stop service web client"), std::vector<std::string>{"DBG"});
    facade->InitWebSocket(actionSystem, validator, std::weak_ptr<Korvel::Common::IModule>(), identity);
    EXPECT_EQ(Levels("Invalid pointers"), std::vector<std::string>{"WRN"});
    EXPECT_EQ(components->handler, nullptr);

    StartBroker();
    facade->Set(Settings("https://127.0.0.1:1/repserver"));
    StartAdministration();
    const auto port = components->handler->RestPort();
    ASSERT_TRUE(Listening(port));
    ConnectMqtt();
    facade.reset();
    EXPECT_FALSE(Listening(port));
    EXPECT_TRUE(broker->WaitForLog(std::string("Client ") + GUID + " disconnected"));
    EXPECT_EQ(Logged("About to stop service handler"), 1u);
}

}  // namespace communication_channels_test
