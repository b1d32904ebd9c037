// The communication facade: what reaches its parts in each process mode, the registration answers and
// the core's result, the callbacks and their dispatch, the downloads and the release order. Its parts
// come from a component factory: the IPC endpoint is a mock, the client manager scripted or the real
// one against the management-server stand-in, the file provider a recording one.
#include "Base/Common/Entities/AgentInstallerInfo.h"
#include "Base/Common/Entities/AgentInstallerRequestInfo.h"
#include "Base/Common/Entities/FileInformationResponseInfo.h"
#include "Base/Common/Entities/FileVersionInformationRequest.h"
#include "Base/Common/Util/WxStringFromStdString.h"
#include "CORE/CommunicationSystem/CommunicationSystem.h"
#include "Tests/CommunicationSystem/ClientManagerFixture.h"
#include "Tests/Support/FakeClientManager.h"
#include "Tests/Support/MockCommunicationIPC.h"

#include <gmock/gmock.h>

#include <atomic>
#include <deque>
#include <future>
#include <thread>

namespace communication_facade_test {

using namespace std::chrono_literals;
using Korvel::Common::CodeModes;
using Korvel::Common::DownloadFileRequestInfo;
using Korvel::Common::DownloadFileResponseInfo;
using Korvel::Common::IPCMessage;
using Korvel::CORE::CommunicationComponents;
using Korvel::CORE::CommunicationSystem;
using Korvel::CORE::FileProvider;
using Korvel::CORE::IClientManager;
using Korvel::CORE::RegisterResponse;
using Korvel::Testing::FakeClientManager;
using Korvel::Testing::MockCommunicationIPC;
using testing::_;
using testing::NiceMock;
using Json = nlohmann::json;

/// A client manager whose registrations hand the facade scripted answers (none: the empty default
/// answer, as when no node answered) and that records what reaches it.
class ScriptedClientManager : public FakeClientManager {
public:
    CommunicationComponents::RegisterAnswerHandler onAnswer;
    std::deque<std::optional<bool>> answers;
    std::vector<std::string> calls;

    bool RegisterAgent() override {
        RegisterResponse answer;
        if (!answers.empty()) {
            answer.status = answers.front();
            answers.pop_front();
        }
        onAnswer(answer);
        return answer.status.value_or(false);
    }
    void Set(const Korvel::Common::CommunicationsInfo& settings) override {
        calls.push_back("Set " + std::to_string(settings.serverAddress.size()));
        FakeClientManager::Set(settings);
    }
    void SetDeprovisionedCallback(std::function<void()> callback) override {
        calls.push_back("SetDeprovisionedCallback");
        deprovisioned = std::move(callback);
    }
    bool SendProcessMessagesInQueue() override {
        calls.push_back("SendProcessMessagesInQueue");
        return queueSent;
    }
    void SendAsyncProcessMessage(const Korvel::Common::ProcessMessageRequest& request) override {
        calls.push_back("SendAsyncProcessMessage " + std::to_string(request.actionCode));
    }
    std::function<void()> deprovisioned;
    bool queueSent = true;
};

/// A file provider that records each operation with its arguments and answers a response.
class RecordingFileProvider : public FileProvider {
public:
    using FileProvider::FileProvider;
    std::vector<std::string> calls;

    std::unique_ptr<DownloadFileResponseInfo> DownloadPackageSync(std::uint32_t id, const std::string& folder,
                                                                  std::uint32_t retries,
                                                                  std::optional<std::uint64_t> size,
                                                                  std::optional<std::string> sha256) override {
        return Record("Package", id, folder, retries,
                      " size=" + (size ? std::to_string(*size) : "none") + " sha=" + sha256.value_or("none"));
    }
    std::unique_ptr<DownloadFileResponseInfo> DownloadCatalogSync(std::uint32_t id, const std::string& folder,
                                                                  std::uint32_t retries) override {
        return Record("Catalog", id, folder, retries);
    }
    std::unique_ptr<DownloadFileResponseInfo> DownloadAgentInstallerSync(std::uint32_t id, const std::string& folder,
                                                                         std::uint32_t retries) override {
        return Record("AgentInstaller", id, folder, retries);
    }
    std::unique_ptr<DownloadFileResponseInfo> DownloadKontrelAgentSync(std::uint32_t id, const std::string& folder,
                                                                       std::uint32_t retries,
                                                                       std::optional<std::string> sha256) override {
        return Record("KontrelAgent", id, folder, retries, " sha=" + sha256.value_or("none"));
    }
    std::unique_ptr<DownloadFileResponseInfo> DownloadAgentInstallerByRenovaSync(std::uint32_t id,
                                                                                 const std::string& folder,
                                                                                 std::uint32_t retries) override {
        return Record("AgentInstallerByRenova", id, folder, retries);
    }
    std::unique_ptr<DownloadFileResponseInfo> DownloadPolicy(std::uint32_t id) override {
        return Record("Policy", id, "", 0);
    }
    std::unique_ptr<std::string> DownloadConfigurationString(std::uint32_t id) override {
        calls.push_back("ConfigurationString " + std::to_string(id));
        return std::make_unique<std::string>("profile");
    }
    std::unique_ptr<std::string> DownloadGatewaysString(std::uint32_t id) override {
        calls.push_back("GatewaysString " + std::to_string(id));
        return std::make_unique<std::string>("gateways");
    }

private:
    std::unique_ptr<DownloadFileResponseInfo> Record(const std::string& name, std::uint32_t id,
                                                     const std::string& folder, std::uint32_t retries,
                                                     const std::string& extra = "") {
        calls.push_back(name + " " + std::to_string(id) + " " + folder + " " + std::to_string(retries) + extra);
        auto response = std::make_unique<DownloadFileResponseInfo>();
        response->path = folder;
        return response;
    }
};

/// The facade's parts: a mock IPC endpoint (the callbacks the facade gave it kept), a scripted or the
/// real client manager, a recording file provider.
class TestComponents : public CommunicationComponents {
public:
    bool realClientManager = false;
    std::shared_ptr<NiceMock<MockCommunicationIPC>> ipc = std::make_shared<NiceMock<MockCommunicationIPC>>();
    std::shared_ptr<ScriptedClientManager> scripted = std::make_shared<ScriptedClientManager>();
    std::vector<CodeModes> ipcModes;
    Korvel::CORE::IPCMessageCallback onMessage;
    Korvel::CORE::IPCSessionCallback onNewSession;
    int clientManagers = 0;
    RecordingFileProvider* provider = nullptr;
    std::weak_ptr<IClientManager> providerManager;

    std::shared_ptr<Korvel::Common::ICommunicationIPC> CreateIPCEndpoint(
        CodeModes mode, Korvel::CORE::IPCMessageCallback message, Korvel::CORE::IPCSessionCallback session) override {
        ipcModes.push_back(mode);
        onMessage = std::move(message);
        onNewSession = std::move(session);
        return ipc;
    }
    std::shared_ptr<IClientManager> CreateClientManager(
        std::weak_ptr<Korvel::Common::IDataBase> database, RegisterAnswerHandler onAnswer,
        std::weak_ptr<Korvel::Common::IIdentificationSystem> identification) override {
        ++clientManagers;
        if (realClientManager)
            return CommunicationComponents::CreateClientManager(std::move(database), std::move(onAnswer),
                                                                std::move(identification));
        scripted->onAnswer = std::move(onAnswer);
        return scripted;
    }
    std::unique_ptr<FileProvider> CreateFileProvider(FileProvider::DownloadFinished onFinished,
                                                     std::weak_ptr<IClientManager> manager,
                                                     std::weak_ptr<Korvel::Common::IDataBase> database) override {
        providerManager = manager;
        auto made = std::make_unique<RecordingFileProvider>(std::move(onFinished), manager, std::move(database));
        provider = made.get();
        return made;
    }
};

/// The facade with its channel refresh and push-channel block counted.
class CountingFacade : public CommunicationSystem {
public:
    using CommunicationSystem::CommunicationSystem;
    std::atomic<int> refreshes{0};
    std::vector<bool> blocks;

    void BlockedClients(bool blocked) override {
        blocks.push_back(blocked);
        CommunicationSystem::BlockedClients(blocked);
    }

protected:
    void RefreshChannels(const RegisterResponse& answer) override {
        ++refreshes;
        CommunicationSystem::RefreshChannels(answer);
    }
};

class CommunicationFacade : public Korvel::Testing::ClientManagerFixture {
protected:
    std::unique_ptr<CountingFacade> Facade(CodeModes mode) {
        return std::make_unique<CountingFacade>(database, mode, identity, components);
    }
    /// Levels of the lines holding `needle`, in order.
    std::vector<std::string> Levels(const std::string& needle) const {
        std::vector<std::string> levels;
        for (const auto& line : Korvel::Testing::FindLogLines(root.LogFile(), needle)) levels.push_back(line.level);
        return levels;
    }
    /// Needles in the order their first lines appear from line `from` on.
    std::vector<std::string> Order(const std::vector<std::string>& needles, std::size_t from = 0) const {
        std::vector<std::string> found;
        const auto lines = Korvel::Testing::ReadLogLines(root.LogFile());
        for (std::size_t i = from; i < lines.size(); ++i)
            for (const auto& needle : needles)
                if (lines[i].find(needle) != std::string::npos) found.push_back(needle);
        return found;
    }
    std::size_t LineCount() const { return Korvel::Testing::ReadLogLines(root.LogFile()).size(); }

    std::shared_ptr<TestComponents> components = std::make_shared<TestComponents>();
};

TEST_F(CommunicationFacade, InTheUserProcessEveryServerOperationRefusesWhileTheIpcEndpointAnswers) {
    auto facade = Facade(Korvel::Common::USER_MODE);
    EXPECT_EQ(components->ipcModes, std::vector<CodeModes>{Korvel::Common::USER_MODE});
    EXPECT_FALSE(components->onNewSession) << "only the service side reports sessions";
    EXPECT_EQ(components->clientManagers, 0);

    Korvel::Common::FileVersionInformationRequest version;
    Korvel::Common::FileInformationResponseInfo information;
    Korvel::Common::AgentInstallerRequestInfo installer;
    DownloadFileRequestInfo download;
    download.type = Korvel::Common::DownloadFileType::Package;
    Korvel::Common::ProcessMessageRequest request;
    Korvel::Common::ProcessMessageResponse response;
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"GetRemoteFileInformationStatus", [&] { facade->GetRemoteFileInformationStatus(version); }},
        {"GetRemoteFileInformationStatus(info)", [&] { facade->GetRemoteFileInformationStatus(information, version); }},
        {"GetRemoteFileInformation", [&] { facade->GetRemoteFileInformation(version); }},
        {"GetAgentInstallerInfo", [&] { facade->GetAgentInstallerInfo(installer, true); }},
        {"DownloadFile", [&] { facade->DownloadFile(download); }},
        {"SendFilesInOutFolder", [&] { facade->SendFilesInOutFolder(); }},
        {"SetFileExtensionListToUpload", [&] { facade->SetFileExtensionListToUpload({".x"}); }},
        {"DownloadConfigurationString", [&] { facade->DownloadConfigurationString(1); }},
        {"DownloadGatewaysString", [&] { facade->DownloadGatewaysString(1); }},
        {"DownloadPolicy", [&] { facade->DownloadPolicy(1); }},
        {"SendAsyncProcessMessage", [&] { facade->SendAsyncProcessMessage(request); }},
        {"SendProcessMessage", [&] { facade->SendProcessMessage(request, response); }},
        {"SendProcessMessagesInQueue", [&] { facade->SendProcessMessagesInQueue(); }},
        {"RegisterAgent", [&] { facade->RegisterAgent(); }},
        {"StartFileProvider", [&] { facade->StartFileProvider(); }},
        {"Set", [&] { facade->Set(Settings({"https://node.test/conserver"})); }},
    };
    for (const auto& [name, call] : operations) {
        SCOPED_TRACE(name);
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const std::logic_error& error) {
            EXPECT_STREQ(error.what(), "error user-mode cannot perform this operation");
        }
    }
    // The registration lock was given back by the refusal: the next call refuses again instead of
    // reporting a registration in progress.
    EXPECT_THROW(facade->RegisterAgent(), std::logic_error);
    EXPECT_EQ(LogCount("Register agent in progress"), 0u);

    const IPCMessage message(0, 514, "", "");
    Korvel::Common::IPCSessionData session;
    session.userName = "nobody";
    EXPECT_CALL(*components->ipc, IPCSendMessage(message, 18446744073709551615ull)).WillOnce(testing::Return(true));
    EXPECT_CALL(*components->ipc, GetUsersList()).WillOnce(testing::Return(MockCommunicationIPC::Users{{7, session}}));
    EXPECT_TRUE(facade->IPCSendMessage(message, 18446744073709551615ull));
    EXPECT_EQ(facade->GetUsersList().at(7).userName, "nobody");

    const auto from = LineCount();
    facade.reset();
    EXPECT_EQ(Order({"about to release"}, from), std::vector<std::string>{"about to release"});
    EXPECT_EQ(LogCount("about to release _IPCClient"), 1u);
}

TEST_F(CommunicationFacade, ServerOperationsReachTheClientManagerAndTheDeprovisionNoticeReachesItToo) {
    auto facade = Facade(Korvel::Common::SERVICE_MODE);
    EXPECT_EQ(components->ipcModes, std::vector<CodeModes>{Korvel::Common::SERVICE_MODE});
    EXPECT_TRUE(components->onNewSession);
    auto& manager = *components->scripted;

    facade->Set(Settings({"https://a.test/conserver", "https://b.test/conserver", "https://c.test/conserver"}));
    EXPECT_EQ(facade->GetSizeConserverList(), 3u);
    int deprovisions = 0;
    facade->RegisterDeprovisionNotification([&] { ++deprovisions; });
    ASSERT_TRUE(manager.deprovisioned);
    manager.deprovisioned();
    EXPECT_EQ(deprovisions, 1);
    EXPECT_EQ(Levels("AgentDeprovisionedCallback registered"), std::vector<std::string>{"DBG"});

    facade->SetFileExtensionListToUpload({".jsontabulo", ".zipcore"});
    EXPECT_EQ(manager.ExtensionLists(), (std::vector<std::vector<std::string>>{{".jsontabulo", ".zipcore"}}));
    // The flush's result reaches the caller (the queue action logs a failure).
    EXPECT_TRUE(facade->SendProcessMessagesInQueue());
    manager.queueSent = false;
    EXPECT_FALSE(facade->SendProcessMessagesInQueue());
    EXPECT_TRUE(facade->SendFilesInOutFolder());
    EXPECT_EQ(manager.UploadRuns(), 1);

    // A queued message is stored first, then the core hears of it.
    Korvel::Common::ProcessMessageRequest request;
    request.actionCode = 2;
    facade->SendAsyncProcessMessage(request);
    facade->RegisterCallback(std::function<void()>([&] { manager.calls.push_back("queued-message callback"); }));
    request.actionCode = 4;
    facade->SendAsyncProcessMessage(request);
    EXPECT_EQ(manager.calls,
              (std::vector<std::string>{"Set 3", "SetDeprovisionedCallback", "SendProcessMessagesInQueue",
                                        "SendProcessMessagesInQueue", "SendAsyncProcessMessage 2",
                                        "SendAsyncProcessMessage 4", "queued-message callback"}));
}

TEST_F(CommunicationFacade, RegistrationAnswersRaiseTheCoresResultAndRefreshTheChannelsFromTheSecondAcceptedOne) {
    auto facade = Facade(Korvel::Common::SERVICE_MODE);
    std::vector<bool> results;
    facade->RegisterCallback(std::function<void(bool)>([&](bool accepted) { results.push_back(accepted); }));
    struct Case {
        const char* name;
        std::optional<bool> status;
        int refreshes;  // after the answer
    };
    // Refusals first: the first-registration flag survives them.
    const std::vector<Case> cases = {
        {"refused", false, 0},        {"no answer", std::nullopt, 0}, {"first accepted", true, 0},
        {"second accepted", true, 1}, {"refused later", false, 1},    {"third accepted", true, 2},
    };
    std::size_t accepted = 0, refused = 0;
    int previous = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        components->scripted->answers = {c.status};
        facade->blocks.clear();
        const bool ok = c.status.value_or(false);
        EXPECT_EQ(facade->RegisterAgent(), ok);
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.back(), ok);
        EXPECT_EQ(facade->refreshes.load(), c.refreshes);
        (ok ? accepted : refused)++;
        EXPECT_EQ(LogCount("Register result from server = true"), accepted);
        EXPECT_EQ(LogCount("Register result from server = false"), refused);
        EXPECT_EQ(LogCount("Bloking agent clients (Mqtt or Iot) because the agente can not register"), refused);
        // A refusal blocks the push channels; a refresh unblocks them.
        if (!ok) {
            EXPECT_EQ(facade->blocks, std::vector<bool>{true});
        } else {
            EXPECT_EQ(facade->blocks, c.refreshes > previous ? std::vector<bool>{false} : std::vector<bool>{});
        }
        previous = c.refreshes;
    }
    EXPECT_EQ(results.size(), cases.size());
    EXPECT_EQ(Levels("Register result from server"), std::vector<std::string>(cases.size(), "INF"));
    EXPECT_EQ(Levels("Bloking agent clients"), std::vector<std::string>(refused, "WRN"));
}

TEST_F(CommunicationFacade, WithoutAResultCallbackTheRegistrationEndsInALogicError) {
    struct Case {
        const char* name;
        std::optional<bool> status;
    };
    for (const auto& c : std::vector<Case>{{"accepted", true}, {"refused", false}}) {
        SCOPED_TRACE(c.name);
        auto facade = Facade(Korvel::Common::SERVICE_MODE);
        components->scripted->answers = {c.status};
        const auto before = LogCount("Unable to rise _onAgentRegisterCallback from communication system");
        try {
            facade->RegisterAgent();
            ADD_FAILURE() << "no exception";
        } catch (const std::logic_error& error) {
            EXPECT_STREQ(error.what(), "Empty functor value changed callback");
        }
        EXPECT_EQ(
            LogCount("Unable to rise _onAgentRegisterCallback from communication system, no body handle the event"),
            before + 1);
        // The lock went with the error.
        components->scripted->answers = {c.status};
        EXPECT_THROW(facade->RegisterAgent(), std::logic_error);
    }
}

TEST_F(CommunicationFacade, CallbacksAreRegisteredAtLevelFourAndEventsWithoutOneAreDropped) {
    auto facade = Facade(Korvel::Common::SERVICE_MODE);
    ASSERT_TRUE(components->onMessage);
    ASSERT_TRUE(components->onNewSession);

    components->onMessage(IPCMessage(0, 514, "", ""), 7);
    components->onNewSession(42);
    EXPECT_EQ(Levels("Unable to rise IPCMessage from communication system, no body handle the event"),
              std::vector<std::string>{"ERR"});
    EXPECT_EQ(Levels("Unable to rise NewSession 42 from communication system"), std::vector<std::string>{"ERR"});

    std::vector<IPCMessage> messages;
    std::vector<std::uint64_t> senders;
    std::vector<std::uint64_t> sessions;
    facade->RegisterCallback(std::function<void(bool)>([](bool) {}));
    facade->RegisterCallback(
        std::function<void(const IPCMessage&, std::uint64_t)>([&](const IPCMessage& m, std::uint64_t sender) {
            messages.push_back(m);
            senders.push_back(sender);
        }));
    facade->RegisterCallback(
        std::function<void(const Korvel::Common::ActionParameters&,
                           const Korvel::Common::TaskRequest::TaskScheduleType&, ProductCodes, unsigned int)>(
            [](auto&&...) {}));
    facade->RegisterCallback(
        std::function<void(const Korvel::Common::ActionParameters&, Korvel::Common::AgentInstallerCodes)>(
            [](auto&&...) {}));
    facade->RegisterCallback(std::function<void()>([] {}));
    facade->RegisterNewSessionCallback([&](std::uint64_t id) { sessions.push_back(id); });
    for (const char* line :
         {"AgentRegisterCallback registered", "IPCCallback registered", "NewNotifyCallback registered",
          "NewInstallerCallback registered", "NewSendAsyncProcessMessageCallback registered"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Levels(line), std::vector<std::string>{"INF"});
    }
    const IPCMessage consent(30, 32018, "authorizationResponse", "1");
    components->onMessage(consent, 501);
    components->onNewSession(43);
    EXPECT_EQ(messages, std::vector<IPCMessage>{consent});
    EXPECT_EQ(senders, std::vector<std::uint64_t>{501});
    EXPECT_EQ(sessions, std::vector<std::uint64_t>{43});
}

TEST_F(CommunicationFacade, StoringACallbackWhileAnEndpointThreadDispatchesIsSafe) {
    auto facade = Facade(Korvel::Common::SERVICE_MODE);
    std::atomic<int> delivered{0};
    std::atomic<bool> stop{false};
    std::thread endpoint([&] {
        while (!stop) {
            components->onMessage(IPCMessage(0, 514, "", ""), 1);
            components->onNewSession(1);
        }
    });
    for (int i = 0; i < 200; ++i) {
        facade->RegisterCallback(std::function<void(const IPCMessage&, std::uint64_t)>(
            [&](const IPCMessage&, std::uint64_t) { ++delivered; }));
        facade->RegisterNewSessionCallback([&](std::uint64_t) { ++delivered; });
    }
    while (delivered.load() == 0) std::this_thread::yield();
    stop = true;
    endpoint.join();
    EXPECT_GT(delivered.load(), 0);
}

TEST_F(CommunicationFacade, DownloadsGoToTheProviderOperationOfTheirTypeWithOneTry) {
    auto facade = Facade(Korvel::Common::SERVICE_MODE);
    DownloadFileRequestInfo request;
    request.id = 17;
    request.path = "/downloads/x";
    request.type = Korvel::Common::DownloadFileType::Package;
    // Before the provider exists nothing is downloaded.
    EXPECT_EQ(facade->DownloadFile(request), nullptr);
    EXPECT_EQ(facade->DownloadPolicy(3), nullptr);
    EXPECT_EQ(Levels("DownloadFile before the file provider was started"), std::vector<std::string>{"ERR"});
    EXPECT_EQ(Levels("DownloadPolicy before the file provider was started"), std::vector<std::string>{"ERR"});

    facade->StartFileProvider();
    ASSERT_NE(components->provider, nullptr);
    EXPECT_EQ(components->providerManager.lock(), components->scripted);
    struct Case {
        std::int32_t type;
        std::optional<std::string> call;
    };
    const std::vector<Case> cases = {
        {0, "Package 17 /downloads/x 1 size=4096 sha=ab12"},
        {1, "Catalog 17 /downloads/x 1"},
        {2, std::nullopt},
        {3, std::nullopt},
        {4, std::nullopt},
        {5, "AgentInstaller 17 /downloads/x 1"},
        {6, "KontrelAgent 17 /downloads/x 1 sha=ab12"},
        {7, "AgentInstallerByRenova 17 /downloads/x 1"},
        {9, std::nullopt},
        {-1, std::nullopt},
    };
    request.expectedLength = 4096;
    request.expectedSha256 = "ab12";
    std::size_t defaults = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto& calls = components->provider->calls;
        calls.clear();
        request.type = static_cast<Korvel::Common::DownloadFileType>(c.type);
        const auto result = facade->DownloadFile(request);
        EXPECT_EQ(result != nullptr, c.call.has_value());
        if (c.call) {
            EXPECT_EQ(calls, std::vector<std::string>{*c.call});
            EXPECT_EQ(result->path, "/downloads/x");
        } else {
            EXPECT_TRUE(calls.empty());
            ++defaults;
        }
        EXPECT_EQ(LogCount("DownloadFile default switch"), defaults);
    }
    components->provider->calls.clear();
    EXPECT_EQ(*facade->DownloadConfigurationString(5), "profile");
    EXPECT_EQ(*facade->DownloadGatewaysString(6), "gateways");
    EXPECT_NE(facade->DownloadPolicy(7), nullptr);
    EXPECT_EQ(components->provider->calls,
              (std::vector<std::string>{"ConfigurationString 5", "GatewaysString 6", "Policy 7  0"}));
}

TEST_F(CommunicationFacade, TheReleaseGoesPartByPartInItsOrder) {
    auto facade = Facade(Korvel::Common::SERVICE_MODE);
    facade->StartFileProvider();
    const auto from = LineCount();
    facade.reset();
    const std::vector<std::string> order = {"about to release _fileProvider", "about to release _clientManager",
                                            "about to release _IPCClient",    "about to release _mqttClient",
                                            "about to release _serviceWeb",   "about to release _azureIotHubClient"};
    EXPECT_EQ(Order(order, from), order);
    EXPECT_EQ(Levels("about to release"), std::vector<std::string>(order.size(), "INF"));
    EXPECT_EQ(components->ipc.use_count(), 1) << "the facade let go of its endpoint";
}

// With the real client manager against the stand-in.

TEST_F(CommunicationFacade, ASecondRegistrationDuringOneGetsFalseAtOnce) {
    components->realClientManager = true;
    Json answer = {{"status", "true"},
                   {"guid", "g-1"},
                   {"token", "t-1"},
                   {"isEnableServerNotification", "false"},
                   {"serverNotificationUrl", ""}};
    auto& node = Node(Json{{"POST /CommunicationNodeV2/register", {{"json", answer}, {"delay", 2}}},
                           {"GET /CommunicationNodeV2/test", {{"text", "true"}}}});
    const std::vector<std::string> urls{NodeUrl(node)};
    WriteAgentConfig(urls);
    Korvel::CORE::ConfigurationManager(database, std::nullopt);
    auto facade = Facade(Korvel::Common::SERVICE_MODE);
    std::atomic<int> results{0};
    facade->RegisterCallback(std::function<void(bool)>([&](bool accepted) { results += accepted ? 1 : 100; }));
    facade->Set(Settings(urls));

    auto first = std::async(std::launch::async, [&] { return facade->RegisterAgent(); });
    // The stand-in logs the request when it arrives and holds its answer 2 s.
    for (int i = 0; i < 2000 && RequestsTo(node, "/CommunicationNodeV2/register").empty(); ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(RequestsTo(node, "/CommunicationNodeV2/register").size(), 1u);
    EXPECT_FALSE(facade->RegisterAgent());
    EXPECT_EQ(Levels("Register agent in progress"), std::vector<std::string>{"INF"});
    EXPECT_EQ(first.wait_for(0s), std::future_status::timeout) << "the second caller did not wait";
    EXPECT_TRUE(first.get());
    EXPECT_EQ(results.load(), 1);
    EXPECT_EQ(RequestsTo(node, "/CommunicationNodeV2/register").size(), 1u);
    EXPECT_EQ(LogCount("Register result from server = true"), 1u);
}

TEST_F(CommunicationFacade, AQueuedMessageIsStoredWithoutAQueuedMessageCallback) {
    components->realClientManager = true;
    auto facade = Facade(Korvel::Common::SERVICE_MODE);
    Korvel::Common::ProcessMessageRequest request;
    request.actionCode = 2;
    request.applicationCode = 1;
    request.message = WxStringFromStdString("{\"status\":\"done\"}");
    facade->SendAsyncProcessMessage(request);
    EXPECT_EQ(Sql("select action_code, product_id from OUTPUT_MQ"), "2|1");
}

}  // namespace communication_facade_test
