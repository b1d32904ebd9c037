#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Mac/HostInfoProvider.h"
#include "CORE/Core/CoreService.h"
#include "CORE/DataAccess/DataBase.h"
#include "Tests/CoreModuleSystem/ModuleTesting.h"
#include "Tests/CoreRuntime/CoreRuntimeTesting.h"
#include "Tests/Support/FakeCoreFactory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Korvel::Common::ActionParameters;
using Korvel::CORE::CoreService;
using Korvel::Testing::FakeCoreFactory;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::ModuleRoot;
using namespace std::chrono_literals;

/// A service core whose protected parts the tests reach.
class TestCore : public CoreService {
public:
    using CoreService::_pendingDeprovision;
    using CoreService::CoreService;
    static void ForgetInitialized() { _fullyInitialized = false; }
};

/// A test root of its own for one case of a table, with no other agent process running.
struct CoreRoot : ModuleRoot {
    CoreRoot() {
        Korvel::Testing::LogAtLevel(5);
        root.commandRunner->Answer("pgrep Korvel.Agent", "", 1);
    }
};

/// Lines of the log holding `needle`, the continuation lines of a banner included.
std::size_t RawCount(const fs::path& log, const std::string& needle) {
    std::size_t count = 0;
    for (const auto& line : Korvel::Testing::ReadLogLines(log)) count += line.find(needle) != std::string::npos;
    return count;
}

using core_runtime_testing::Eventually;

class CoreServiceTest : public testing::Test, public ModuleRoot {
protected:
    // The start flag and the shared database layer are the process's: a test begins without either.
    void SetUp() override {
        TestCore::ForgetInitialized();
        Korvel::Common::V2::DataBase::Close();
        Korvel::Testing::LogAtLevel(5);
        root.commandRunner->Answer("pgrep Korvel.Agent", "111\n4242\n222\n", 0);
        root.commandRunner->Answer("scutil --get ComputerName", "testmac\n", 0);
    }
    void TearDown() override { Korvel::Common::V2::DataBase::Close(); }
    fs::path DataBaseFile() const { return root.ServiceDir("data") / "Agent.9.25.1.0.sqlite3"; }
    std::string Sql(const std::string& statement) const { return Korvel::Testing::Sqlite3(DataBaseFile(), statement); }
    /// Index of the first line at or after `from` whose message holds `needle`; the line count when none.
    std::size_t LineOf(const std::string& needle, std::size_t from = 0) const {
        const auto lines = Korvel::Testing::ReadLogLines(root.LogFile());
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(needle) != std::string::npos) return i;
        return lines.size();
    }
    /// Whether the needles appear in this order.
    bool InOrder(const std::vector<std::string>& needles) const {
        const auto count = Korvel::Testing::ReadLogLines(root.LogFile()).size();
        std::size_t at = 0;
        for (const auto& needle : needles) {
            at = LineOf(needle, at);
            if (at >= count) {
                ADD_FAILURE() << "missing or out of order: " << needle;
                return false;
            }
        }
        return true;
    }
    /// A core that registers at once, gets its profile and loads the two fixture modules of products 1 and 8.
    std::unique_ptr<TestCore> StartedCore(bool withProductEight = true) {
        Place("FixtureOne", "Korvel.Agent.Tabulo.Library.so");
        if (withProductEight) {
            Place("FixtureEight", "Korvel.Agent.Delvar.Library.so");
            factory->configuration->Configuration().delvar = Korvel::Common::DelvarConfigurationInfo();
        }
        factory->communication->ScriptRegister({true});
        factory->CoreModule()->ScriptConfiguration({true});
        auto core = std::make_unique<TestCore>(factory);
        core->Start();
        EXPECT_TRUE(Eventually([] { return CoreService::CheckInitialized(); }));
        return core;
    }

    std::shared_ptr<FakeCoreFactory> factory = std::make_shared<FakeCoreFactory>();
};

TEST_F(CoreServiceTest, TheStartSequenceBuildsEveryPartInOrderAndTheTeardownReleasesThemInOrder) {
    auto core = StartedCore();
    EXPECT_TRUE(
        InOrder({"NUCLIX Agent starting", "Create ActionSystem", "About to create IdentificationSystem",
                 "Time to create IdentificationSystem", "Create Communication system", "Create ModuleDependecies",
                 "RegisterModule started !", "Create core module this is the main module in the system",
                 "PostStart: About to launch UpdateConfigurationProcess", "Library found", "Module created",
                 "PostStart: Update ModuleValidator in CoreModule transfer the ownership", "NUCLIX Agent started",
                 "This OS is not Linux so, nothing to do..."}));
    EXPECT_EQ(Count("Module created: 1"), 1u);
    EXPECT_EQ(Count("Module created: 8"), 1u);
    EXPECT_EQ(factory->communication->CoreCalls(),
              (std::vector<std::string>{"Set", "StartFileProvider", "InitWebSocket", "StartRestService"}));
    // Two valid modules that both declare ".jsontabulo".
    EXPECT_EQ(factory->communication->ExtensionLists(),
              (std::vector<std::vector<std::string>>{{".jsontabulo", ".jsontabulo"}}));
    EXPECT_TRUE(factory->CoreModule()->actionsInitialized);
    EXPECT_TRUE(factory->CoreModule()->HasValidator());
    ASSERT_TRUE(Eventually([&] { return factory->CoreModule()->Ran().size() >= 4; }));
    EXPECT_EQ(factory->CoreModule()->Ran(),
              (std::vector<std::pair<unsigned, unsigned>>{{512, 0}, {32012, 0}, {521, 0}, {32010, 32012}}));
    EXPECT_EQ(Sql("select count(*) from DATA where name = 'CORE_INIT'"), "1");
    ASSERT_TRUE(Eventually([&] { return Count("Fixture 8 ran 32012") == 1; }));

    core.reset();
    EXPECT_TRUE(
        InOrder({"NUCLIX Agent stopping", "about to stop action system", "join post start thread",
                 "about to stop register module", "reset core module use_count", "reset dataBase use_count",
                 "reset communication system use_count", "reset modulesDependencies use_count",
                 "reset moduleValidator use_count", "Module 1 has been released",
                 "reset _identificationSystem use_count", "reset actionSystem use_count", "NUCLIX Agent stoppped"}));
    std::vector<std::uint64_t> signalled;
    for (const auto& sent : root.processTable->Signals()) {
        EXPECT_EQ(sent.signal, SIGTERM);
        signalled.push_back(sent.pid);
    }
    EXPECT_EQ(signalled, (std::vector<std::uint64_t>{111, 222}));
}

TEST_F(CoreServiceTest, WithoutAStoredProfileTheSequenceWaitsForTheFirstRegistrationUntilStopped) {
    auto core = std::make_unique<TestCore>(factory);
    core->Start();
    ASSERT_TRUE(Eventually([&] { return factory->communication->RegisterAttempts() >= 3; }));
    EXPECT_EQ(Count("Create core module"), 0u);
    EXPECT_FALSE(CoreService::CheckInitialized());
    core.reset();
    EXPECT_EQ(Count("Create core module"), 0u);
    EXPECT_EQ(Count("Stop waiting first register to conserver"), 0u);
    EXPECT_TRUE(CoreService::CheckInitialized());
}

TEST_F(CoreServiceTest, WithAStoredProfileTheServiceStartsWithoutItsProfileAndFetchesItAfterALateRegistration) {
    factory->configuration->storedProfileId = 77;
    // One node: the first cycle refuses; the next one, five minutes later, accepts.
    factory->communication->SetNodeCount(1);
    factory->communication->ScriptRegister({false, true});
    std::vector<std::optional<bool>> profile(31, false);
    profile.push_back(true);  // step 7's try and a first series fail, the second series gets it
    factory->CoreModule()->ScriptConfiguration(profile);
    auto core = std::make_unique<TestCore>(factory);
    core->Start();
    ASSERT_TRUE(Eventually([] { return CoreService::CheckInitialized(); }));

    const auto warning = FindLogLines(root.LogFile(), "Stop waiting first register to conserver");
    ASSERT_EQ(warning.size(), 1u);
    EXPECT_EQ(warning[0].level, "WRN");
    EXPECT_EQ(FindLogLines(root.LogFile(),
                           "This agent will start without configuration. The initial configuration "
                           "(Agent profile) could not be downloaded")
                  .size(),
              2u);  // step 7, then the first series of step 19
    EXPECT_EQ(Count("try [ 1 / 1 ]"), 1u);
    EXPECT_EQ(Count("try [ 30 / 30 ]"), 1u);
    const auto sleeps = root.sleeper->Sleeps();
    std::size_t i = 0;
    // Step 4: 5 s polls until more than 30 s have passed.
    for (; i < 7; ++i) ASSERT_EQ(sleeps.at(i), 5s) << i;
    EXPECT_EQ(sleeps.at(i++), 2s);  // the single try of step 7
    std::size_t polls = 0;
    while (i < sleeps.size() && sleeps[i] == 5s) ++i, ++polls;
    EXPECT_GE(polls, 1u);  // step 19 waits for the registration in 5 s steps
    for (int t = 0; t < 30; ++t) ASSERT_EQ(sleeps.at(i++), 2s) << t;
    EXPECT_EQ(sleeps.at(i++), 10s);
    EXPECT_EQ(i, sleeps.size());
}

TEST_F(CoreServiceTest, ADeprovisionDuringTheFirstRegistrationUninstallsOnceTheModulesAreLoaded) {
    Place("FixtureOne", "Korvel.Agent.Tabulo.Library.so");
    std::atomic<bool> fired{false};
    factory->communication->OnRegisterAttempt([&] {
        if (!fired.exchange(true)) factory->communication->FireDeprovision();
    });
    auto core = std::make_unique<TestCore>(factory);
    core->Start();
    ASSERT_TRUE(Eventually([&] { return Count("Fixture 1 ran 1070 Guid=guid-1234") == 1; }));
    EXPECT_EQ(FindLogLines(root.LogFile(),
                           "System not fully initialized on 410, stopping register loop and deferring "
                           "uninstall")[0]
                  .level,
              "WRN");
    EXPECT_TRUE(InOrder({"FirstRegisterToConserver exited due to pending deprovision", "Module created: 1",
                         "TABULO module is valid, dispatching UninstallAgentWithCheck",
                         "Fixture 1 asked 1070 Guid=guid-1234"}));
    EXPECT_FALSE(core->_pendingDeprovision);
}

TEST(CoreServiceFailureTest, AFailingStepEndsTheSequenceWithTwoErrorsAndTheProcessStaysUp) {
    const struct {
        const char* name;
        std::function<void(CoreRoot&, FakeCoreFactory&)> arrange;
        const char* text;
    } cases[] = {
        {"core module without action groups",
         [](CoreRoot&, FakeCoreFactory& factory) { factory.coreModuleWithoutGroups = true; },
         "Unable to start user-mode, there are no actions in the module, check compilation"},
        {"executable folder missing",
         [](CoreRoot& own, FakeCoreFactory&) {
             own.root.hostFacts->executablePath = own.root.Root() / "gone" / "agent_under_test";
         },
         "gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoreRoot own;
        auto factory = std::make_shared<FakeCoreFactory>();
        factory->communication->ScriptRegister({true});
        c.arrange(own, *factory);
        TestCore::ForgetInitialized();
        {
            auto core = std::make_unique<TestCore>(factory);
            core->Start();
            ASSERT_TRUE(Eventually([&] {
                return FindLogLines(own.root.LogFile(), "Unable to start CoreBase as Service in PostStart Method")
                           .size() == 1;
            }));
            const auto errors = FindLogLines(own.root.LogFile(), c.text);
            ASSERT_FALSE(errors.empty());
            EXPECT_EQ(errors.back().level, "ERR");
            EXPECT_FALSE(CoreService::CheckInitialized());
        }
        EXPECT_EQ(RawCount(own.root.LogFile(), "NUCLIX Agent stoppped"), 1u);
        EXPECT_FALSE(CoreService::CheckInitialized());
    }
}

TEST_F(CoreServiceTest, ADamagedDatabaseFileIsReplacedByAnEmptyRootOnlyOne) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> damage;
    } cases[] = {
        {"no file (the tables of a fresh start)", nullptr},
        {"garbage", [](const fs::path& file) { std::ofstream(file, std::ios::binary) << std::string(8192, 'x'); }},
        {"truncated",
         [](const fs::path& file) {
             Korvel::Testing::Sqlite3(file, "create table T(a text); insert into T values (hex(randomblob(20000)));");
             fs::resize_file(file, 6000);
         }},
    };
    const std::string tablesQuery =
        "select group_concat(name, ' ') from (select name from sqlite_master "
        "where type = 'table' order by name)";
    std::string freshTables;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoreRoot own;
        const auto file = own.root.ServiceDir("data") / "Agent.9.25.1.0.sqlite3";
        fs::create_directories(file.parent_path());
        if (c.damage) {
            c.damage(file);
            fs::permissions(file, fs::perms::others_read | fs::perms::group_read, fs::perm_options::add);
        }
        TestCore::ForgetInitialized();
        {
            auto started = std::make_shared<FakeCoreFactory>();
            started->communication->ScriptRegister({true});
            started->CoreModule()->ScriptConfiguration({true});
            TestCore core(started);
            const auto corrupt = FindLogLines(own.root.LogFile(), "Data Base V2 is Corrupt! Some data may be lost!");
            ASSERT_EQ(corrupt.size(), c.damage ? 1u : 0u);
            if (c.damage) {
                EXPECT_EQ(corrupt[0].level, "ERR");
            }
            // What the start sequence then writes lands in the new file.
            core.Start();
            ASSERT_TRUE(Eventually([] { return CoreService::CheckInitialized(); }));
            EXPECT_EQ(Korvel::Testing::Sqlite3(file, "PRAGMA integrity_check"), "ok");
            EXPECT_EQ(Korvel::Testing::Sqlite3(file, "PRAGMA journal_mode"), "wal");
            EXPECT_EQ(
                Korvel::Testing::Sqlite3(file, "select count(*) from DATA where name = 'CORE_INIT' and value <> ''"),
                "1");
            // The core's name/value table, the server-node table and the modules' tables.
            for (const char* table : {"DATA", "SERVER_DATA", "FILREX2_LAST_INVENTORY"})
                EXPECT_EQ(Korvel::Testing::Sqlite3(file, std::string("select count(*) from sqlite_master where type = "
                                                                     "'table' and name = '") +
                                                             table + "'"),
                          "1")
                    << table;
            EXPECT_EQ(Korvel::Testing::Sqlite3(file, "select count(*) from sqlite_master where name = 'T'"), "0");
            const std::string tables = Korvel::Testing::Sqlite3(file, tablesQuery);
            if (!c.damage)
                freshTables = tables;
            else
                EXPECT_EQ(tables, freshTables);
            for (const char* suffix : {"", "-wal", "-shm"}) {
                const fs::path part = file.string() + suffix;
                if (!fs::exists(part)) continue;
                EXPECT_EQ(fs::status(part).permissions() & fs::perms::all,
                          fs::perms::owner_read | fs::perms::owner_write)
                    << part;
            }
        }
        Korvel::Common::V2::DataBase::Close();
    }
}

TEST_F(CoreServiceTest, ATokenLeftInTheDatabaseMovesToItsFileOnce) {
    const struct {
        const char* name;
        std::optional<std::string> stored;
        std::optional<std::string> file;
        bool moves;
    } cases[] = {
        {"database only", "tok-1", std::nullopt, true},
        {"both", "tok-1", "tok-file", false},
        {"empty row", "", std::nullopt, false},
        {"neither", std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoreRoot own;
        const auto file = own.root.ServiceDir("data") / "Agent.9.25.1.0.sqlite3";
        if (c.stored) {
            auto database = std::make_shared<Korvel::CORE::DataBase>(file.string());
            database->Open();
            Korvel::Common::V2::DataBase::OpenDataBase(file.string());
            Korvel::Common::AgentData(database, "SYSTEM_INFORMATION").SetString("Token", *c.stored);
            database->Close();
            Korvel::Common::V2::DataBase::Close();
        }
        auto factory = std::make_shared<FakeCoreFactory>();
        factory->token = c.file;
        {
            TestCore core(factory);
            TestCore again(factory);  // a second start finds nothing left to move
        }
        Korvel::Common::V2::DataBase::Close();
        EXPECT_EQ(factory->tokenWrites, c.moves ? 1 : 0);
        EXPECT_EQ(factory->token, c.moves ? c.stored : c.file);
        EXPECT_EQ(FindLogLines(own.root.LogFile(), "About to migrate token from db, this message will be only one time")
                      .size(),
                  c.moves ? 1u : 0u);
        if (c.stored) {
            EXPECT_EQ(Korvel::Testing::Sqlite3(file, "select count(*) from SYSTEM_INFORMATION where name = 'Token'"),
                      c.moves ? "0" : "1");
        }
    }
}

TEST_F(CoreServiceTest, StoredSchedulesResolveByActionCodeAlone) {
    factory->CoreModule()->silentCodes = {998};
    auto core = StartedCore();
    const auto askedBefore = factory->CoreModule()->Asked().size();
    const struct {
        unsigned code;
        std::optional<std::string> answer;  // none: no function
    } cases[] = {
        {999, ""},                   // the core module's own function
        {1000, "fixture 8 1000"},    // product 1 has no function for it, product 8 has
        {32012, "fixture 1 32012"},  // a plug-in's answer comes before the core module
        {998, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ActionParameters parameters;
        const auto function = core->ActionResolver(c.code, parameters);
        ASSERT_EQ(static_cast<bool>(function), c.answer.has_value());
        if (c.answer && !c.answer->empty()) {
            EXPECT_EQ(function().GetMessage(), *c.answer);
        }
    }
    auto asked = factory->CoreModule()->Asked();
    asked.erase(asked.begin(), asked.begin() + static_cast<std::ptrdiff_t>(askedBefore));
    EXPECT_EQ(asked, (std::vector<unsigned>{999, 998}));
    const auto errors = FindLogLines(root.LogFile(), "Unable to load schedule for ActionCode");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("ActionCode 998"), std::string::npos);
    EXPECT_EQ(errors[0].level, "ERR");
}

// A dated core task (a pushed upload, a planned housekeeping action) is stored with a code of 1000 or
// more; when no plug-in answers it, the core module's own action comes back after a restart.
TEST_F(CoreServiceTest, AStoredHighCodeNoPlugInAnswersGoesToTheCoreModule) {
    factory->CoreModule()->alsoOwn = {1000};
    auto core = StartedCore(false);  // product 1 only, which has no function for 1000
    const auto askedBefore = factory->CoreModule()->Asked().size();
    const struct {
        unsigned code;
        std::optional<std::string> answer;
    } cases[] = {
        {1000, ""},                  // no plug-in answers: the core module's own function
        {32012, "fixture 1 32012"},  // the plug-in's answer comes first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ActionParameters parameters;
        const auto function = core->ActionResolver(c.code, parameters);
        ASSERT_EQ(static_cast<bool>(function), c.answer.has_value());
        if (c.answer && !c.answer->empty()) {
            EXPECT_EQ(function().GetMessage(), *c.answer);
        }
    }
    EXPECT_EQ(Count("Unable to load schedule"), 0u);
    auto asked = factory->CoreModule()->Asked();
    asked.erase(asked.begin(), asked.begin() + static_cast<std::ptrdiff_t>(askedBefore));
    EXPECT_EQ(asked, (std::vector<unsigned>{1000}));
}

TEST_F(CoreServiceTest, IdentityChangesOtherThanTheHardwareHashOnlyLogOrBroadcast) {
    // Raised while the identification system is built: no core module yet, so change 1 only logs.
    factory->changesAtConstruction = {0, 1, 3, 7};
    auto core = StartedCore();
    EXPECT_EQ(Count("System identifier changed, SmBios Changed"), 1u);
    EXPECT_EQ(Count("System identifier changed, IdUpdated"), 1u);
    EXPECT_EQ(Count("System identifier changed, Token Changed"), 1u);
    const auto ran = factory->CoreModule()->Ran().size();
    factory->identification->RaiseChange(1);
    ASSERT_TRUE(Eventually([&] { return factory->CoreModule()->Ran().size() == ran + 1; }));
    EXPECT_EQ(factory->CoreModule()->Ran().back(), (std::pair<unsigned, unsigned>{32010, 32031}));
    ASSERT_TRUE(Eventually([&] { return Count("Fixture 1 ran 32031") == 1 && Count("Fixture 8 ran 32031") == 1; }));
    EXPECT_EQ(Count("System identifier changed"), 4u);
}

TEST_F(CoreServiceTest, AHardwareHashChangeRemovesTheInventoryResetsTheDatabaseAndEndsTheProcess) {
    const auto inventory = root.ServiceDir("data") / (Korvel::Common::HostInfoProvider::GetHostName() + ".jsontabulo");
    EXPECT_EXIT(
        {
            TestCore core(factory);
            fs::create_directories(inventory.parent_path());
            std::ofstream(inventory) << "{}";
            core.OnChangedSystemIdentificationCallback(2);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_FALSE(fs::exists(inventory));
    EXPECT_FALSE(fs::exists(DataBaseFile()));
    EXPECT_TRUE(InOrder({"System identifier changed, Hardware Hash Changed",
                         "inventory was remove of path " + inventory.string(), "Successful reset DataBase file.",
                         "The service will restart."}));
}

TEST_F(CoreServiceTest, ADeprovisionBeforeTheModulesOrWithoutTheInventoryModuleDoesNoMore) {
    {
        TestCore core(factory);
        core.HandleServerDeprovisionedAgent();
        core.HandleServerDeprovisionedAgent();
        EXPECT_TRUE(core._pendingDeprovision);
        EXPECT_EQ(Count("System not fully initialized on 410, stopping register loop and deferring uninstall"), 2u);
    }
    // A core never started tears down without a start thread to wait for.
    EXPECT_TRUE(InOrder({"join post start thread", "NUCLIX Agent stoppped"}));

    factory = std::make_shared<FakeCoreFactory>();
    factory->configuration->Configuration().tabulo.reset();
    auto core = StartedCore();
    const auto before = Count("HTTP 410 received");
    core->HandleServerDeprovisionedAgent();
    EXPECT_EQ(Count("HTTP 410 received"), before + 1);
    EXPECT_EQ(Count("TABULO module is valid"), 0u);
    EXPECT_EQ(Count("Fixture 1 asked 1070"), 0u);
}

TEST_F(CoreServiceTest, OnlyAValidLogOnSessionEventRunsActions) {
    auto core = StartedCore();
    ASSERT_TRUE(Eventually([&] { return factory->CoreModule()->Ran().size() >= 4; }));
    const struct {
        std::uint32_t type;
        std::int32_t datum;
        std::vector<std::pair<unsigned, unsigned>> runs;
    } cases[] = {
        {6, -1, {}},
        {5, 3, {}},
        {6, 3, {{32010, 32014}, {32014, 32014}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto before = factory->CoreModule()->Ran().size();
        Korvel::CORE::SessionChangeDescriptionBase description{c.type, c.datum};
        core->OnSessionChange(description);
        ASSERT_TRUE(Eventually([&] { return factory->CoreModule()->Ran().size() >= before + c.runs.size(); }));
        const auto ran = factory->CoreModule()->Ran();
        std::vector<std::pair<unsigned, unsigned>> added(ran.begin() + static_cast<std::ptrdiff_t>(before), ran.end());
        std::sort(added.begin(), added.end());
        EXPECT_EQ(added, c.runs);
    }
    EXPECT_EQ(Count("Session event caught 6 not valid"), 1u);
    EXPECT_EQ(Count("Session event Logon"), 1u);
}

}  // namespace
