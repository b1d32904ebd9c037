#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Platform/Platform.h"
#include "Modules/TABULO/DataAccess/TabuloDataSourceV2.h"
#include "Tests/Support/ScopedEnvironment.h"
#include "Tests/Support/SmallFileSystem.h"
#include "Tests/Tabulo/TabuloActionsTesting.h"
#include "Tests/Tabulo/TabuloInventoryTesting.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <future>
#include <regex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace Korvel::Common;
using Korvel::Tabulo::TabuloDataSourceV2;
using Korvel::Testing::TaskStatus;
using std::chrono::seconds;
using testing::_;

using Clock = std::chrono::system_clock;

AgentConfigurationInfo WithSection(TabuloConfigurationInfo section, std::uint64_t profile = 3) {
    AgentConfigurationInfo configuration;
    configuration.profile = profile;
    configuration.tabulo = std::move(section);
    return configuration;
}

using Korvel::Testing::ScopedTimeZone;

/// The fake command runner, with its first call held until the test releases it.
class GatedCommandRunner : public Platform::ICommandRunner {
public:
    explicit GatedCommandRunner(std::shared_ptr<Platform::ICommandRunner> inner) : _inner(std::move(inner)) {}
    Platform::CommandResult RunShell(const std::string& line, std::chrono::milliseconds timeout) override {
        Hold();
        return _inner->RunShell(line, timeout);
    }
    Platform::CommandResult RunShellAs(const std::string& line, const Platform::UserEntry& user,
                                       std::chrono::milliseconds timeout) override {
        Hold();
        return _inner->RunShellAs(line, user, timeout);
    }
    Platform::CommandResult Run(const Platform::CommandLine& command, std::chrono::milliseconds timeout) override {
        Hold();
        return _inner->Run(command, timeout);
    }
    std::optional<std::uint64_t> Start(const Platform::CommandLine& command) override {
        Hold();
        return _inner->Start(command);
    }

    std::promise<void> entered, release;

private:
    void Hold() {
        if (_held.exchange(true)) return;
        entered.set_value();
        release.get_future().wait();
    }
    std::shared_ptr<Platform::ICommandRunner> _inner;
    std::atomic<bool> _held{false};
};

class InventoryActionsTest : public Korvel::Testing::TabuloActionsFixture {
protected:
    InventoryActionsTest() {
        root.commandRunner->Answer("scutil --get ComputerName", "H\n");
        std::ofstream(Tree() / "one.txt") << "1";
        std::ofstream(Tree() / "two.txt") << "2";
    }
    fs::path Tree() const {
        fs::create_directories(root.Root() / "files");
        return root.Root() / "files";
    }
    /// A service module whose section harvests ".txt" files.
    Korvel::Tabulo::TabuloModule& Harvesting() {
        TabuloConfigurationInfo section;
        section.extensionToScan = {"txt"};
        return Module(SERVICE_MODE, WithSection(section));
    }
    /// Runs a harvest request and then the run it prepared.
    void Harvest(unsigned int code, const ActionParameters& parameters = Task()) {
        Run(code, parameters);
        RunQueued({32015});
    }
    void SetLastCompleteHarvest(std::int64_t unixSeconds) {
        ASSERT_TRUE(TabuloDataSourceV2::updateFilrexCompletoLastInventory(Clock::time_point(seconds(unixSeconds))));
    }
    void SetNow(std::int64_t unixSeconds) { root.clock->Set(Clock::time_point(seconds(unixSeconds))); }
    std::vector<std::string> OutFiles() const {
        std::vector<std::string> names;
        if (fs::exists(root.ServiceDir("out")))
            for (const auto& entry : fs::directory_iterator(root.ServiceDir("out")))
                names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::size_t Uploads() {
        std::size_t count = 0;
        for (const auto code : QueuedCodes()) count += code == 32015 ? 1 : 0;
        return count;
    }
};

TEST_F(InventoryActionsTest, TheServiceRegistersTheHandlersReadsTheGuidAndRecordsTheDeviceTypeOnce) {
    EXPECT_CALL(*identification, GetFirstInventory()).Times(1);
    EXPECT_CALL(*identification, GetGuid()).WillOnce(testing::Throw(std::runtime_error("no guid file")));
    Module(SERVICE_MODE);
    const auto warning = Lines("GUID not available");
    ASSERT_EQ(warning.size(), 1u);
    EXPECT_EQ(warning[0].level, "WRN");
    EXPECT_EQ(Sql("SELECT value FROM DATA WHERE name='OPERATING_SYSTEM_TYPE';"), "Workstation");

    // 32004 is the inventory actions' in the service: the user process's handler does not run.
    ActionParameters delivery;
    delivery.Set(COMMON_PARAMETER_CONFIGURATION, WithSection(TabuloConfigurationInfo()));
    Run(32004, delivery);
    EXPECT_TRUE(Lines("Applying new configuration to module").empty());
    EXPECT_NE(Stored("TABULO_ACTIONS_LOCAL_ParameterConfigurationInfo"), "");
}

TEST_F(InventoryActionsTest, TheUserProcessReadsNeitherTheGuidNorTheFirstInventory) {
    EXPECT_CALL(*identification, GetGuid()).Times(0);
    EXPECT_CALL(*identification, GetFirstInventory()).Times(0);
    auto& user = Module(USER_MODE);
    for (const unsigned int code : {1074u, 1036u, 1047u, 1037u, 1038u, 1041u, 1060u, 1068u})
        EXPECT_FALSE(user.GetAction(code, ActionParameters()).GetFunction()) << code;
    EXPECT_EQ(Sql("SELECT count(*) FROM DATA WHERE name='OPERATING_SYSTEM_TYPE';"), "0");
}

TEST_F(InventoryActionsTest, TheDeviceTypeIsTakenFromAFreshFirstInventoryOnlyWhenNoneIsStored) {
    struct Case {
        std::optional<std::string> stored;
        int collected;
        const char* kept;
    };
    const Case cases[] = {{std::nullopt, 1, "Laptop"}, {"Server", 0, "Server"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        V2::DataBase::ClearTable("DATA");
        if (c.stored) AgentData(factory.database, "DATA").SetString("OPERATING_SYSTEM_TYPE", *c.stored);
        ON_CALL(*identification, GetFirstInventory()).WillByDefault([] {
            FirstInventoryInfo inventory;
            inventory.deviceType = "Laptop";
            return inventory;
        });
        EXPECT_CALL(*identification, GetFirstInventory()).Times(c.collected);
        Module(SERVICE_MODE);
        Run(1068);
        EXPECT_EQ(Sql("SELECT value FROM DATA WHERE name='OPERATING_SYSTEM_TYPE';"), c.kept);
        testing::Mock::VerifyAndClearExpectations(identification.get());
    }
}

TEST_F(InventoryActionsTest, AnAssetInventoryReportsStoresItsTimeAndAsksForTheUpload) {
    Module(SERVICE_MODE, WithSection(TabuloConfigurationInfo(), 12));
    Run(1074, Task());
    EXPECT_EQ(inventory->Calls(), std::vector<bool>{false});
    EXPECT_EQ(inventory->profileId, 12);
    EXPECT_EQ(StatusNumbers(), (std::vector<int>{7, 2}));
    EXPECT_EQ(V2::DataBase::GetDataTable("TABULO_INVENTORY"), UnixNow());
    EXPECT_EQ(QueuedCodes(), (std::vector<unsigned int>{32015}));
    EXPECT_EQ(Lines("TABULO Inventory finished").size(), 1u);
}

TEST_F(InventoryActionsTest, ASecondAssetInventoryWhileOneRunsFails) {
    Module(SERVICE_MODE);
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    inventory->during = [&, released] {
        inventory->during = nullptr;
        entered.set_value();
        released.wait();
    };
    std::thread first([this] { Run(1074, Task(1)); });
    entered.get_future().wait();
    Run(1074, Task(2));
    release.set_value();
    first.join();
    const auto statuses = Statuses();
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), TaskStatus{2, 8, "TABULO Inventory already running"}),
              statuses.end());
    EXPECT_EQ(inventory->Calls().size(), 1u);
}

TEST_F(InventoryActionsTest, WithoutATokenOneRetryWaitsAMinuteAndRunsAFullInventory) {
    Module(SERVICE_MODE);
    ON_CALL(*identification, GetToken()).WillByDefault(testing::Return(""));
    auto incremental = Task();
    incremental.Set<bool>("tabuloIncremental", true);
    Run(1074, incremental);
    Run(1074, Task());
    EXPECT_EQ(Lines("The token is null, tabulo Inventory not started").size(), 2u);
    EXPECT_TRUE(Statuses().empty());
    EXPECT_EQ(Requested(), (std::vector<unsigned int>{1074}));  // one pending retry

    // The retry sleeps its minute on a worker and then asks for 1074 without the flag.
    auto retry = TakeQueued();
    ASSERT_EQ(retry.size(), 1u);
    retry[0].GetFunction()();
    EXPECT_EQ(root.sleeper->Sleeps(), std::vector<std::chrono::milliseconds>{std::chrono::minutes(1)});
    auto again = TakeQueued();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].GetActionCode(), 1074u);
    EXPECT_FALSE(again[0].GetParameters().Exist("tabuloIncremental"));

    // It still finds no token: the next retry is asked for.
    again[0].GetFunction()();
    EXPECT_EQ(Requested(), (std::vector<unsigned int>{1074}));
    ON_CALL(*identification, GetToken()).WillByDefault(testing::Return("token-2"));
    RunQueued();
    EXPECT_EQ(inventory->Calls(), std::vector<bool>{false});
}

TEST_F(InventoryActionsTest, AFailedOrImpossibleInventoryReportsItsTextAndFreesTheLock) {
    struct Case {
        const char* what;
        bool withGenerator;
        bool withSection;
        std::optional<std::string> failure;
        TaskStatus status;
        const char* logged;
    };
    const Case cases[] = {
        {"the generator throws", true, true, "disk full", {TASK, 8, "disk full"}, "TABULO Inventory failed: disk full"},
        {"no generator",
         false,
         true,
         std::nullopt,
         {TASK, 8, "TABULO Inventory not started"},
         "no inventory generator"},
        {"no section", true, false, std::nullopt, {TASK, 8, "TABULO Inventory not started"}, "no inventory generator"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        V2::DataBase::ClearTable("DATA");
        communication = std::make_shared<Korvel::Testing::FakeCommunicationSystem>();
        inventory->failure = c.failure;
        AgentConfigurationInfo configuration;
        if (!c.withSection) configuration.tabulo.reset();
        if (c.withGenerator) {
            Module(SERVICE_MODE, configuration);
        } else {
            module.reset();
            dependencies = std::make_shared<ModuleDependencies>(
                actionSystem, configuration, factory.database, communication, coreModule, identification, SERVICE_MODE);
            module = std::make_unique<Korvel::Tabulo::TabuloModule>(
                dependencies, [](auto&&...) { return std::unique_ptr<Korvel::Tabulo::ITabuloInventoryGenerator>(); });
        }
        for (int run = 0; run < 2; ++run) Run(1074, Task());
        EXPECT_EQ(Statuses().back(), c.status);
        EXPECT_TRUE(Lines("TABULO Inventory already running").empty());
        EXPECT_EQ(Lines(c.logged).at(0).level, "ERR");
        EXPECT_EQ(V2::DataBase::GetDataTable("TABULO_INVENTORY"), 0);
    }
    EXPECT_EQ(inventory->Calls().size(), 2u);  // the throwing generator ran both times
}

// The module's own factory: a whole run on the fixture Mac reaches the outbox (7, then 2 and the
// run time), and a run that throws reports 8 with its reason and stores no run time.
TEST_F(InventoryActionsTest, TheModulesInventoryRunReportsDoneOnlyWhenItReachedTheOutbox) {
    using namespace Korvel::Testing;
    ServeAppleSmBios(root, FixtureSmbios());
    const auto smbios = std::make_shared<SmBios>();
    root.registry->Load(FixturePath("ioreg/video_accelerators.json"));
    AnswerFixtureMacTools(root, "Studio-7");
    ON_CALL(*identification, GetFirstInventory()).WillByDefault(testing::Return(FixtureFirstInventory("Laptop")));
    ON_CALL(*identification, GetSmBios()).WillByDefault(testing::Return(std::weak_ptr<SmBios>(smbios)));
    AgentConfigurationInfo configuration;
    module.reset();
    dependencies = std::make_shared<ModuleDependencies>(actionSystem, configuration, factory.database, communication,
                                                        coreModule, identification, SERVICE_MODE);
    module = std::make_unique<Korvel::Tabulo::TabuloModule>(dependencies);

    Run(1074, Task());
    EXPECT_EQ(StatusNumbers(), (std::vector<int>{7, 2}));
    EXPECT_NE(V2::DataBase::GetDataTable("TABULO_INVENTORY"), 0);
    std::size_t sent = 0;
    for (const auto& entry : fs::directory_iterator(root.ServiceDir("out")))
        sent += entry.path().filename().string().rfind("Studio-7.jsontabulo-", 0) == 0 ? 1 : 0;
    EXPECT_EQ(sent, 1u);

    V2::DataBase::ClearTable("DATA");
    root.cipherMaterial->material.reset();
    Run(1074, Task());
    const auto statuses = Statuses();
    ASSERT_EQ(statuses.size(), 4u);
    EXPECT_EQ(statuses[2].status, 7);
    EXPECT_EQ(statuses[3].status, 8);
    EXPECT_NE(statuses[3].text.find("Unable to Encrypt"), std::string::npos) << statuses[3].text;
    EXPECT_EQ(Lines("TABULO Inventory failed: Unable to Encrypt").at(0).level, "ERR");
    EXPECT_EQ(V2::DataBase::GetDataTable("TABULO_INVENTORY"), 0);
}

TEST_F(InventoryActionsTest, AScheduledInventoryIsIncrementalOnlyAfterAFinishedOne) {
    Module(SERVICE_MODE);
    Run(1036, Task());
    EXPECT_EQ(StatusNumbers(), std::vector<int>{7});
    auto full = TakeQueued();
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].GetParameters().Get<std::uint32_t>("action_code"), 1074u);
    EXPECT_EQ(full[0].GetParameters().Size(), 2u);  // only the one-shot's delay and code
    EXPECT_TRUE(inventory->Calls().empty());

    ASSERT_TRUE(V2::DataBase::SetDataTable("TABULO_INVENTORY", 1700000000));
    Run(1036, Task());
    EXPECT_EQ(StatusNumbers(), (std::vector<int>{7, 7, 7, 2}));
    EXPECT_EQ(inventory->Calls(), std::vector<bool>{true});
    EXPECT_EQ(inventory->threads, std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(Lines("TABULO incremental Inventory finished").size(), 1u);
}

TEST_F(InventoryActionsTest, ScheduledHarvestsAreBlockedOnTheUtcDayOfACompleteOne) {
    constexpr std::int64_t MIDNIGHT = 1709683200;  // 2024-03-06 00:00:00 UTC, 19:00 the day before in New York
    struct Case {
        const char* what;
        std::int64_t lastComplete, now;
        bool blocked;
    };
    const Case cases[] = {
        {"same day", MIDNIGHT + 60, MIDNIGHT + 3600, true},
        {"first and last second of a day", MIDNIGHT, MIDNIGHT + 86399, true},
        {"one second before midnight", MIDNIGHT - 1, MIDNIGHT, false},
        {"a year earlier", MIDNIGHT - 365 * 86400, MIDNIGHT, false},
        {"never", 0, MIDNIGHT, false},
    };
    for (const auto zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0"}) {
        ScopedTimeZone timeZone(zone);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(zone) + ": " + c.what);
            communication = std::make_shared<Korvel::Testing::FakeCommunicationSystem>();
            Harvesting();
            SetNow(c.now);
            SetLastCompleteHarvest(c.lastComplete);
            Run(1047, Task(1));
            Run(1041, Task(2));
            RunQueued({32015, 1060});  // the runs stay prepared
            const auto statuses = Statuses();
            if (c.blocked) {
                EXPECT_EQ(statuses,
                          (std::vector<TaskStatus>{
                              {1, 3, ""},
                              {2, 8, "FILREX incremental inventory is blocked due FILREX complet executed today"}}));
            } else {
                ASSERT_FALSE(statuses.empty());
                EXPECT_EQ(statuses[0], (TaskStatus{1, 7, ""}));
            }
            TakeQueued();
        }
    }
    // The on-demand harvests are never blocked.
    communication = std::make_shared<Korvel::Testing::FakeCommunicationSystem>();
    Harvesting();
    SetNow(MIDNIGHT + 3600);
    SetLastCompleteHarvest(MIDNIGHT);
    Harvest(1037, Task(3));
    Harvest(1038, Task(4));
    EXPECT_EQ(Statuses(), (std::vector<TaskStatus>{{3, 7, ""}, {3, 2, ""}, {4, 7, ""}, {4, 2, ""}}));
}

TEST_F(InventoryActionsTest, AFailedCompleteHarvestStillBlocksItsDay) {
    Harvesting();
    Sql("CREATE TRIGGER refuse BEFORE INSERT ON FILREX2_LAST_INVENTORY BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    Harvest(1037, Task(1));
    EXPECT_EQ(Lines("There was an error in FILREX Inventory").at(0).level, "ERR");
    EXPECT_EQ(Statuses(), (std::vector<TaskStatus>{{1, 7, ""}, {1, 8, "There was an error in FILREX Inventory"}}));
    EXPECT_EQ(TabuloDataSourceV2::getFilrexCompletoLastInventory(), UnixNow());
    Run(1047, Task(2));
    EXPECT_EQ(Statuses().back(), (TaskStatus{2, 3, ""}));
}

TEST_F(InventoryActionsTest, AScheduledIncrementalHarvestWithoutABaselineRunsComplete) {
    Harvesting();
    Harvest(1041, Task());
    EXPECT_EQ(Lines("FILREX2_LAST_INVENTORY table is empty, FILREX Total will run instead").at(0).level, "WRN");
    EXPECT_EQ(Lines("FILREX Inventory Started: 0").size(), 1u);
    EXPECT_EQ(V2::DataBase::GetDataTable("FILREX_INVENTORY"), UnixNow());
    EXPECT_EQ(Sql("SELECT count(*) FROM DATA WHERE name='FILREX_INVENTORY_INCREMENTAL';"), "0");
    EXPECT_EQ(Sql("SELECT count(*) FROM FILREX2_LAST_INVENTORY WHERE file_name IN ('one', 'two');"), "2");

    // With the baseline the next scheduled one (another day) is incremental.
    root.clock->Advance(std::chrono::hours(24));
    Harvest(1041, Task());
    EXPECT_EQ(Lines("FILREX Inventory Started: 1").size(), 1u);
    EXPECT_EQ(V2::DataBase::GetDataTable("FILREX_INVENTORY_INCREMENTAL"), UnixNow());
}

TEST_F(InventoryActionsTest, AHarvestRequestNeedsNoRunAndASection) {
    Harvesting();
    Run(1037, Task(1));
    Run(1038, Task(2));
    EXPECT_EQ(Lines("FILREX is running, kindly wait until it finishes").at(0).level, "WRN");
    // The refused one ends its task: the server does not see it started for ever.
    EXPECT_EQ(Statuses(), (std::vector<TaskStatus>{
                              {1, 7, ""}, {2, 7, ""}, {2, 8, "FILREX is running, kindly wait until it finishes"}}));
    EXPECT_EQ(CountRequested(1060), 1u);

    TakeQueued();
    AgentConfigurationInfo noSection;
    noSection.tabulo.reset();
    Module(SERVICE_MODE, noSection);
    Run(1037, Task(3));
    EXPECT_EQ(Lines("FILREX doesn't have a valid configuration").at(0).level, "WRN");
    EXPECT_EQ(Statuses().back(), (TaskStatus{3, 8, "FILREX doesn't have a valid configuration"}));
    EXPECT_EQ(CountRequested(1060), 0u);
}

TEST_F(InventoryActionsTest, TheExtensionSetHoldsEachEntryInUpperAndLowerCaseOnly) {
    struct Case {
        std::vector<std::string> extensions, executables, excludedFiles;
        const char* includeLine;
        const char* excludeLine;
    };
    const Case cases[] = {
        {{"pdf", ".Doc"},
         {},
         {},
         "FILREX config for Include extension: [.DOC, .PDF, .doc, .pdf]",
         "FILREX config for Exclude file: []"},
        {{},
         {"EXE", "CPL", "app"},
         {},
         "FILREX config for Include extension: [.APP, .app]",
         "FILREX config for Exclude file: []"},
        {{"", ".", "txt", "txt", ".TXT", "ñu"},
         {"", "exe"},
         {"", "a.txt", "a.txt"},
         "FILREX config for Include extension: [.EXE, .TXT, .exe, .txt, .ñU, .ñu]",
         "FILREX config for Exclude file: [a.txt]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.includeLine);
        fs::remove(root.LogFile());
        TakeQueued();
        TabuloConfigurationInfo section;
        section.extensionToScan = c.extensions;
        section.executablesToScan = c.executables;
        section.excludedFiles = c.excludedFiles;
        Module(SERVICE_MODE, WithSection(section));
        Run(1037);
        EXPECT_EQ(Lines(c.includeLine).size(), 1u);
        EXPECT_EQ(Lines(c.excludeLine).size(), 1u);
        EXPECT_EQ(Lines("FILREX config for Include path: [" + Platform::SystemPath("/").string() + "]").size(), 1u);
    }
}

TEST_F(InventoryActionsTest, ThePreparedRunRunsOnceAndAFailedPreparationFreesIt) {
    Harvesting();
    // No prepared run: nothing happens and nothing is reported.
    Run(1060, Task(9));
    EXPECT_TRUE(Statuses().empty());
    EXPECT_TRUE(Lines("FILREX finish with").empty());

    // A 1060 arriving while the run is writing its document leaves without running it again.
    Run(1037, Task(1));
    RunQueued({1060});
    auto runs = TakeQueued();
    ASSERT_EQ(runs.size(), 1u);
    auto gate = std::make_shared<GatedCommandRunner>(root.commandRunner);
    auto services = Platform::Current();
    services.commandRunner = gate;
    const auto previous = Platform::Replace(services);
    std::thread first([&runs] { runs[0].GetFunction()(); });
    gate->entered.get_future().wait();
    Run(1060, runs[0].GetParameters());
    gate->release.set_value();
    first.join();
    Platform::Replace(previous);
    EXPECT_EQ(Statuses(), (std::vector<TaskStatus>{{1, 7, ""}, {1, 2, ""}}));
    EXPECT_EQ(Lines("FILREX finish with").size(), 1u);
    EXPECT_EQ(TabuloDataSourceV2::getFilrexCompletoLastInventory(), UnixNow());

    // A preparation that throws reports its text and leaves no run behind.
    EXPECT_CALL(*identification, GetFirstInventory())
        .WillOnce(testing::Throw(std::runtime_error("collector failed")))
        .WillRepeatedly(testing::Return(FirstInventoryInfo()));
    Run(1037, Task(2));
    EXPECT_EQ(Statuses().back(), (TaskStatus{2, 8, "collector failed"}));
    root.clock->Advance(std::chrono::hours(24));
    Harvest(1047, Task(3));
    EXPECT_EQ(Statuses().back(), (TaskStatus{3, 2, ""}));
}

TEST_F(InventoryActionsTest, TheFinishSendsADocumentOnlyWhenTheRunMadeOne) {
    const std::regex outboxName(R"(H\.filrex\.jsonfilrex-\d+\.jsonfilrex)");
    enum class Fault { None, Save, Document };
    struct Case {
        const char* what;
        unsigned int code;
        Fault fault;
        const char* logged;
        TaskStatus last;
    };
    const Case cases[] = {
        {"a complete document", 1037, Fault::None, nullptr, {1, 2, ""}},
        {"an incremental run without changes",
         1038,
         Fault::None,
         "FILREX File empty. With nothing to send.",
         {1, 2, ""}},
        {"a scan that cannot be saved",
         1037,
         Fault::Save,
         "There was an error in FILREX Inventory",
         {1, 8, "There was an error in FILREX Inventory"}},
        {"a document that cannot be written",
         1037,
         Fault::Document,
         "There was an error in FILREX Inventory",
         {1, 8, "There was an error in FILREX Inventory"}},
    };
    Harvesting();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TakeQueued();
        fs::remove(root.LogFile());
        const std::size_t uploads = Uploads();
        // A folder where the document's file goes makes the document step fail.
        const fs::path documentFile = root.ServiceDir("temp") / "H.filrex";
        if (c.fault == Fault::Save)
            Sql("CREATE TRIGGER refuse BEFORE INSERT ON FILREX2_LAST_INVENTORY BEGIN SELECT RAISE(ABORT, 'no'); END;");
        if (c.fault == Fault::Document) fs::create_directories(documentFile / "in-the-way");
        Harvest(c.code, Task(1));
        if (c.fault == Fault::Save) Sql("DROP TRIGGER refuse;");
        if (c.fault == Fault::Document) fs::remove_all(documentFile);
        const auto out = OutFiles();
        ASSERT_EQ(out.size(), 1u);  // the first case's document; no later case adds one
        EXPECT_TRUE(std::regex_match(out[0], outboxName)) << out[0];
        EXPECT_EQ(Uploads() - uploads, c.logged ? 0u : 1u);
        if (c.logged) {
            EXPECT_EQ(Lines(c.logged).size(), 1u);
        }
        EXPECT_EQ(Lines("FILREX Inventory Finished").size(), 1u);
        EXPECT_EQ(Statuses().back(), c.last);
    }
}

// A document that cannot be moved into the outbox (the out folder on another file system: EXDEV)
// fails the harvest, and the document does not stay behind in the temp folder.
TEST_F(InventoryActionsTest, AHarvestWhoseDocumentCannotReachTheOutboxFailsAndLeavesNothing) {
    Harvesting();
    Korvel::Testing::SmallFileSystem out(root.ServiceDir("out"), 1 << 20);
    const std::size_t uploads = Uploads();
    Harvest(1037, Task(1));
    EXPECT_EQ(Lines("Unable to move").at(0).level, "ERR");
    EXPECT_EQ(Lines("There was an error in FILREX Inventory").size(), 1u);
    EXPECT_EQ(Statuses().back(), (TaskStatus{1, 8, "There was an error in FILREX Inventory"}));
    EXPECT_TRUE(OutFiles().empty());
    EXPECT_EQ(Uploads(), uploads);
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(root.ServiceDir("temp")))
        if (!entry.is_directory()) left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{});
}

}  // namespace
