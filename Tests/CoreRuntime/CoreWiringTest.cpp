// The service core over the real communication facade and the real core module (with two fixture
// action groups in place of the service's groups): what the core hands the facade, how registration
// answers, user-process messages, new user sessions and the deprovision notice travel, and the order
// of the release.
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "CORE/Actions/CoreActionsBase.h"
#include "CORE/Business/Module.h"
#include "CORE/CommunicationSystem/CommunicationSystem.h"
#include "CORE/Core/CoreService.h"
#include "Tests/CoreModuleSystem/ModuleTesting.h"
#include "Tests/CoreRuntime/CoreRuntimeTesting.h"
#include "Tests/Support/FakeClientManager.h"
#include "Tests/Support/FakeCoreFactory.h"
#include "Tests/Support/MockCommunicationIPC.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace core_wiring_test {

using core_runtime_testing::Eventually;
using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::IPCMessage;
using Korvel::CORE::CommunicationComponents;
using Korvel::CORE::CoreActionsBase;
using Korvel::CORE::CoreService;
using Korvel::CORE::Module;
using Korvel::Testing::FindLogLines;
using namespace std::chrono_literals;

/// A client manager that accepts every registration (handing the facade an accepted answer) and
/// records what reaches it.
class AcceptingClientManager : public Korvel::Testing::FakeClientManager {
public:
    CommunicationComponents::RegisterAnswerHandler onAnswer;
    std::function<void()> deprovisioned;

    bool RegisterAgent() override {
        Korvel::CORE::RegisterResponse answer;
        answer.status = true;
        onAnswer(answer);
        return true;
    }
    void SetDeprovisionedCallback(std::function<void()> callback) override {
        std::lock_guard lock(mutex);
        deprovisioned = std::move(callback);
    }
    std::function<void()> Deprovisioned() {
        std::lock_guard lock(mutex);
        return deprovisioned;
    }
    std::mutex mutex;
};

/// The facade's parts: a mock IPC endpoint (its callbacks kept for the test) and the accepting
/// client manager; the file provider is the real one.
class WiredComponents : public CommunicationComponents {
public:
    std::shared_ptr<testing::NiceMock<Korvel::Testing::MockCommunicationIPC>> ipc =
        std::make_shared<testing::NiceMock<Korvel::Testing::MockCommunicationIPC>>();
    std::shared_ptr<AcceptingClientManager> manager = std::make_shared<AcceptingClientManager>();
    Korvel::CORE::IPCMessageCallback onMessage;
    Korvel::CORE::IPCSessionCallback onNewSession;

    std::shared_ptr<Korvel::Common::ICommunicationIPC> CreateIPCEndpoint(
        Korvel::Common::CodeModes, Korvel::CORE::IPCMessageCallback message,
        Korvel::CORE::IPCSessionCallback session) override {
        onMessage = std::move(message);
        onNewSession = std::move(session);
        return ipc;
    }
    std::shared_ptr<Korvel::CORE::IClientManager> CreateClientManager(
        std::weak_ptr<Korvel::Common::IDataBase>, RegisterAnswerHandler onAnswer,
        std::weak_ptr<Korvel::Common::IIdentificationSystem>) override {
        manager->onAnswer = std::move(onAnswer);
        return manager;
    }
};

/// Codes the start sequence runs, answered by the fixture groups; each run is logged as
/// "wired group <name> ran <code>".
class WiredGroup : public CoreActionsBase {
public:
    WiredGroup(const std::string& name, std::vector<unsigned> codes,
               std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies, ActionMap& map,
               std::shared_ptr<Korvel::CORE::ICoreCommunicationSystem> communication, const ActionMapper& mapper,
               std::weak_ptr<Korvel::CORE::IConfigurationManager> configuration)
        : CoreActionsBase(std::move(dependencies), std::move(communication), mapper, std::move(configuration)) {
        for (unsigned code : codes)
            map[code] = [name, code](ActionParameters&) {
                KLOG_INF("wired group " + name + " ran " + std::to_string(code));
                ActionResponse response;
                if (code == 512) response.GetTable().AddCellToLastRow(true);  // the profile arrived
                return response;
            };
    }
};

/// The core factory of the test: the real facade over the wired parts, the real core module with
/// two fixture groups, the test's doubles for everything else.
class WiredFactory : public Korvel::Testing::FakeCoreFactory {
public:
    // One node address: the registration manager tries as many times as there are nodes.
    WiredFactory() { configuration->Configuration().communication.serverAddress.push("https://node.test/conserver"); }

    std::shared_ptr<WiredComponents> components = std::make_shared<WiredComponents>();
    std::weak_ptr<Korvel::CORE::CommunicationSystem> facade;

    std::shared_ptr<Korvel::CORE::ICoreCommunicationSystem> CreateCommunicationSystem(
        std::weak_ptr<Korvel::Common::IDataBase> database, Korvel::Common::CodeModes mode,
        std::weak_ptr<Korvel::Common::IIdentificationSystem> identification) override {
        auto made = std::make_shared<Korvel::CORE::CommunicationSystem>(database, mode, identification, components);
        facade = made;
        return made;
    }
    std::shared_ptr<Korvel::CORE::ICoreModule> CreateCoreModule(
        std::weak_ptr<Korvel::Common::ModuleDependencies> dependencies, Korvel::Common::CodeModes mode,
        std::weak_ptr<Korvel::CORE::IConfigurationManager> manager) override {
        return std::make_shared<Module>(
            std::move(dependencies), mode, std::move(manager),
            [](std::weak_ptr<Korvel::Common::ModuleDependencies> deps, Module::ActionMap& map,
               std::shared_ptr<Korvel::CORE::ICoreCommunicationSystem> communication,
               const Module::ActionMapper& mapper, std::weak_ptr<Korvel::CORE::IConfigurationManager> configuration) {
                std::vector<std::unique_ptr<CoreActionsBase>> groups;
                groups.push_back(std::make_unique<WiredGroup>("service", std::vector<unsigned>{32010, 32012, 521}, deps,
                                                              map, communication, mapper, configuration));
                groups.push_back(std::make_unique<WiredGroup>("configuration", std::vector<unsigned>{512}, deps, map,
                                                              nullptr, mapper, configuration));
                return groups;
            });
    }
};

/// The service core, its start flag reset between tests (it is the process's).
class WiredCore : public CoreService {
public:
    using CoreService::CoreService;
    static void ForgetStart() { _fullyInitialized = false; }
};

class CoreWiringTest : public testing::Test, public Korvel::Testing::ModuleRoot {
protected:
    void SetUp() override {
        WiredCore::ForgetStart();
        Korvel::Common::V2::DataBase::Close();
        Korvel::Testing::LogAtLevel(5);
        root.commandRunner->Answer("pgrep Korvel.Agent", "", 1);
        root.commandRunner->Answer("scutil --get ComputerName", "testmac\n", 0);
    }
    void TearDown() override { Korvel::Common::V2::DataBase::Close(); }

    /// A started service core, with the inventory fixture module loaded when asked.
    std::unique_ptr<CoreService> Started(bool inventoryModule) {
        if (inventoryModule) Place("FixtureOne", "Korvel.Agent.Tabulo.Library.so");
        auto core = std::make_unique<WiredCore>(factory);
        core->Start();
        EXPECT_TRUE(Eventually([] { return CoreService::CheckInitialized(); }));
        return core;
    }
    std::vector<std::string> Order(const std::vector<std::string>& needles) const {
        std::vector<std::string> found;
        for (const auto& line : Korvel::Testing::ReadLogLines(root.LogFile()))
            for (const auto& needle : needles)
                if (line.find(needle) != std::string::npos) {
                    found.push_back(needle);
                    break;
                }
        return found;
    }

    std::shared_ptr<WiredFactory> factory = std::make_shared<WiredFactory>();
};

TEST_F(CoreWiringTest, TheCoreStartsOverTheFacadeAndTheCoreModuleAndReleasesThemInOrder) {
    auto core = Started(true);
    // The registration manager's result callback, then the settings, then the deprovision notice.
    EXPECT_EQ(Order({"AgentRegisterCallback registered", "NewSessionCallback registered",
                     "AgentDeprovisionedCallback registered", "Register result from server = true",
                     "Register accepted by server, Starting ActionSystem", "IPCCallback registered",
                     "wired group configuration ran 512", "Module created: 1",
                     "PostStart: Update ModuleValidator in CoreModule transfer the ownership",
                     "wired group service ran 32012", "wired group service ran 521", "NUCLIX Agent started"}),
              (std::vector<std::string>{"AgentRegisterCallback registered", "NewSessionCallback registered",
                                        "AgentDeprovisionedCallback registered", "Register result from server = true",
                                        "Register accepted by server, Starting ActionSystem", "IPCCallback registered",
                                        "wired group configuration ran 512", "Module created: 1",
                                        "PostStart: Update ModuleValidator in CoreModule transfer the ownership",
                                        "wired group service ran 32012", "wired group service ran 521",
                                        "NUCLIX Agent started"}));
    EXPECT_TRUE(Eventually([&] { return Count("wired group service ran 32010") == 1; }));
    // The modules' output extensions reached the client manager through the facade.
    EXPECT_EQ(factory->components->manager->ExtensionLists(), (std::vector<std::vector<std::string>>{{".jsontabulo"}}));

    // A user process's message reaches the valid inventory module through the core module, with the
    // session the endpoint read it from.
    ASSERT_TRUE(factory->components->onMessage);
    factory->components->onMessage(IPCMessage(1, 1066, "truncateNetDrivesTable", "yes"), 4200);
    EXPECT_TRUE(Eventually(
        [&] { return Count("Fixture 1 ran 1066 IPCSenderSessionId=4200 truncateNetDrivesTable=yes") == 1; }));
    // The deprovision notice travels from the client manager to the core.
    const auto deprovisioned = factory->components->manager->Deprovisioned();
    ASSERT_TRUE(deprovisioned);
    deprovisioned();
    EXPECT_TRUE(Eventually([&] { return Count("Fixture 1 ran 1070") == 1; }));

    core.reset();
    EXPECT_TRUE(factory->facade.expired());
    EXPECT_EQ(Order({"reset core module use_count", "Deleting Core Module", "reset communication system use_count",
                     "about to release _fileProvider", "about to release _azureIotHubClient",
                     "reset actionSystem use_count"}),
              (std::vector<std::string>{"reset core module use_count", "Deleting Core Module",
                                        "reset communication system use_count", "about to release _fileProvider",
                                        "about to release _azureIotHubClient", "reset actionSystem use_count"}));
}

TEST(CoreWiringSessionTest, ANewUserSessionRunsTheSurveyCheckOnceThroughAValidInventoryModule) {
    struct Case {
        const char* name;
        bool inventoryModule;
        std::size_t runs;
    };
    for (const auto& c : std::vector<Case>{{"inventory module valid", true, 1}, {"no inventory module", false, 0}}) {
        SCOPED_TRACE(c.name);
        Korvel::Testing::ModuleRoot own;
        own.root.commandRunner->Answer("pgrep Korvel.Agent", "", 1);
        own.root.commandRunner->Answer("scutil --get ComputerName", "testmac\n", 0);
        Korvel::Testing::LogAtLevel(5);
        WiredCore::ForgetStart();
        Korvel::Common::V2::DataBase::Close();
        auto factory = std::make_shared<WiredFactory>();
        if (c.inventoryModule) own.Place("FixtureOne", "Korvel.Agent.Tabulo.Library.so");
        auto core = std::make_unique<WiredCore>(factory);
        core->Start();
        ASSERT_TRUE(Eventually([] { return CoreService::CheckInitialized(); }));
        ASSERT_TRUE(factory->components->onNewSession);
        // The endpoint's thread reports the session.
        std::thread([&] { factory->components->onNewSession(18446744073709551557ull); }).join();
        const auto runs = [&] {
            return FindLogLines(own.root.LogFile(), "Fixture 1 ran 1069 SessionEventData=18446744073709551557").size();
        };
        if (c.runs) {
            EXPECT_TRUE(Eventually([&] { return runs() == 1; }));
        } else {
            EXPECT_EQ(FindLogLines(own.root.LogFile(),
                                   "New user session 18446744073709551557: no survey check, the inventory module is "
                                   "not valid")
                          .size(),
                      1u);
        }
        core.reset();
        EXPECT_EQ(runs(), c.runs);
        EXPECT_EQ(FindLogLines(own.root.LogFile(), "Fixture 1 asked 1069").size(), c.runs);
        Korvel::Common::V2::DataBase::Close();
    }
}

}  // namespace core_wiring_test
