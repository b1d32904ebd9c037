#include "Base/Common/DataAccess/DataBaseV2.h"
#include "CORE/ActionSystem/ActionSystem.h"
#include "Modules/TABULO/FILREX/Data/FilrexDataSource.h"
#include "Modules/TABULO/TabuloModule.h"
#include "Tests/Tabulo/TabuloTesting.h"

#include <future>
#include <optional>

namespace {

using namespace Korvel::Common;
using Korvel::Tabulo::FilrexStatus;
using Korvel::Tabulo::TabuloModule;
using Korvel::Tabulo::TimePointStatus;
using Korvel::Testing::FindLogLines;
using std::chrono::seconds;
using testing::_;

using Clock = std::chrono::system_clock;

ScheduleInfo Every(std::int64_t periodSeconds, std::int64_t startSeconds) {
    ScheduleInfo schedule;
    schedule.period = seconds(periodSeconds);
    schedule.startTime = std::chrono::sys_seconds(seconds(startSeconds));
    return schedule;
}

AgentConfigurationInfo Profile(std::uint64_t profile, std::optional<TabuloConfigurationInfo> section) {
    AgentConfigurationInfo configuration;
    configuration.profile = profile;
    configuration.tabulo = std::move(section);
    return configuration;
}

ActionParameters Delivery(const AgentConfigurationInfo& configuration) {
    ActionParameters parameters;
    parameters.Set(COMMON_PARAMETER_CONFIGURATION, configuration);
    return parameters;
}

ActionParameters Broadcast(unsigned int code) {
    ActionParameters parameters;
    parameters.Set<std::uint32_t>(ActionPerformerBase::PARAMETER_BROADCAST_ACTION_CODE, code);
    return parameters;
}

class TabuloModuleTest : public Korvel::Testing::TabuloFixture {
protected:
    std::unique_ptr<TabuloModule> Module(CodeModes mode,
                                         AgentConfigurationInfo configuration = AgentConfigurationInfo()) {
        dependencies = Dependencies(mode, std::move(configuration));
        return std::make_unique<TabuloModule>(dependencies);
    }
    static ActionResponse Run(TabuloModule& module, unsigned int code, const ActionParameters& parameters) {
        const auto action = module.GetAction(code, parameters);
        EXPECT_TRUE(action.GetFunction()) << code;
        return action.GetFunction()();
    }
    std::string Stored(const std::string& name) { return Sql("SELECT value FROM DATA WHERE name='" + name + "';"); }
    ActionTimePoint At(std::int64_t unixSeconds) const {
        return ActionTimePoint(std::chrono::duration_cast<std::chrono::microseconds>(seconds(unixSeconds)));
    }
    ActionTimePoint Now() const { return std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now()); }

    std::shared_ptr<ModuleDependencies> dependencies;
};

TEST_F(TabuloModuleTest, EachCodeHasItsHandlerInItsProcessOnly) {
    struct Row {
        unsigned int code;
        bool inService;
        bool inUserProcess;
    };
    std::vector<Row> rows = {
        {32012, true, true}, {32011, true, true}, {32022, true, true}, {32023, true, true}, {1027, true, true},
        {1046, true, true},  {32027, true, true}, {32004, true, true}, {1072, true, true},  {1074, true, false},
        {1036, true, false}, {1047, true, false}, {1037, true, false}, {1038, true, false}, {1041, true, false},
        {1060, true, false}, {1068, true, false}, {1065, true, true},  {32001, true, true}, {1066, true, false},
        {1067, false, true}, {1069, true, true},
    };
    // The remote administration answers in both processes.
    for (const unsigned int code : {1011u, 1013u, 1012u, 1002u, 1003u, 1000u, 1019u, 1020u, 1015u, 1016u, 1017u,
                                    1018u, 1021u, 1022u, 1006u, 1007u, 1010u, 1045u, 1008u, 1009u, 1024u, 1023u,
                                    1026u, 1025u, 1032u, 1029u, 1030u, 1031u, 1001u, 1039u, 1062u, 1070u, 1073u})
        rows.push_back({code, true, true});
    for (const auto mode : {SERVICE_MODE, USER_MODE}) {
        auto module = Module(mode);
        for (const auto& row : rows) {
            const bool expected = mode == SERVICE_MODE ? row.inService : row.inUserProcess;
            const auto action = module->GetAction(row.code, ActionParameters());
            EXPECT_EQ(static_cast<bool>(action.GetFunction()), expected) << row.code << " in mode " << mode;
            EXPECT_EQ(action.GetActionCode(), row.code);
        }
    }
    EXPECT_EQ(Logged("ActionCode =1074 is not registered in TABULO"), 1u);  // only in the user process
    const auto module = Module(SERVICE_MODE);
    EXPECT_EQ(module->GetProductCode(), TABULO);
    EXPECT_EQ(module->GetOutputExtensionFiles(), (std::vector<std::string>{".jsontabulo", ".jsonfilrex"}));
}

TEST_F(TabuloModuleTest, TheServiceAndTheUserProcessAnswerDriveRequestsDifferently) {
    // Service: the drive action asks the sessions for their lists; without sessions it says so.
    auto service = Module(SERVICE_MODE);
    Run(*service, 32001, ActionParameters());
    EXPECT_EQ(Logged("There are no users available to receive IPC message"), 1u);
    // User process: with the relay off the drive action does nothing at all.
    auto user = Module(USER_MODE);
    Run(*user, 32001, ActionParameters());
    EXPECT_EQ(Logged("There are no users available to receive IPC message"), 1u);
    EXPECT_TRUE(communication->IpcSent().empty());
}

TEST_F(TabuloModuleTest, TheFirstInitialisationRequestsTheDriveCheckOnceAndASecondOneNothing) {
    auto module = Module(SERVICE_MODE);
    Run(*module, 32012, Broadcast(32012));
    EXPECT_EQ(Requested(), (std::vector<unsigned int>{1065}));
    const auto schedules = added.size();
    Run(*module, 32012, Broadcast(32012));
    EXPECT_EQ(Logged("Module is already initializated"), 1u);
    EXPECT_EQ(Requested(), (std::vector<unsigned int>{1065}));
    EXPECT_EQ(added.size(), schedules);
}

TEST_F(TabuloModuleTest, UserProcessReplacesItsHourlyDriveSchedule) {
    AgentData(factory.database, "DATA").SetString("TABULO_ACTIONCODE_32001", "41");
    auto module = Module(USER_MODE);
    Run(*module, 32012, Broadcast(32012));
    EXPECT_EQ(Logged("Create user actions"), 1u);
    EXPECT_EQ(deleted, (std::vector<unsigned int>{41}));
    const auto drives = AddedFor(32001);
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].GetNextExecution(), Now() + seconds(10));
    EXPECT_EQ(drives[0].GetPeriodSeconds(), 3600);
    EXPECT_EQ(Stored("TABULO_ACTIONCODE_32001"), std::to_string(lastScheduleId));
    EXPECT_EQ(CountRequested(1065), 1u);
}

TEST_F(TabuloModuleTest, NewConfigurationWithoutItsParameterChangesNothing) {
    auto module = Module(SERVICE_MODE);
    Run(*module, 32011, Broadcast(32011));
    EXPECT_EQ(Logged("There is not new configuration"), 1u);
    EXPECT_TRUE(Requested().empty());
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(Stored(TabuloModule::STORED_CONFIGURATION_KEY), "");
}

TEST_F(TabuloModuleTest, NewConfigurationBeforeInitialisationInitialisesFirst) {
    auto module = Module(SERVICE_MODE);
    Run(*module, 32011, Delivery(Profile(3, TabuloConfigurationInfo())));
    EXPECT_EQ(Requested(), (std::vector<unsigned int>{1065, 32004}));
    Run(*module, 32012, Broadcast(32012));
    EXPECT_EQ(Logged("Module is already initializated"), 1u);
}

TEST_F(TabuloModuleTest, AnInterruptedHarvestIsResumedOnce) {
    const std::optional<FilrexStatus> states[] = {std::nullopt,
                                                  FilrexStatus::NONE,
                                                  FilrexStatus::DONE,
                                                  FilrexStatus::HARVERSTING,
                                                  FilrexStatus::SAVE_BUFFER,
                                                  FilrexStatus::GENERATING_JSON};
    std::size_t resumed = 0;
    for (const auto& state : states) {
        V2::DataBase::ClearTable("FILREX2_CURRENT_STATUS");
        if (state) {
            ASSERT_TRUE(Korvel::Tabulo::V2::FilrexDataSource::SetStatus(*state, 1700000000, TimePointStatus::BEGIN));
        }
        queued.clear();
        auto module = Module(SERVICE_MODE);
        Run(*module, 32012, Broadcast(32012));
        const bool interrupted = state && *state != FilrexStatus::NONE && *state != FilrexStatus::DONE;
        EXPECT_EQ(CountRequested(1047), interrupted ? 1u : 0u) << (state ? static_cast<int>(*state) : 0);
        if (interrupted) ++resumed;
        EXPECT_EQ(Logged("Last Inventory didn't finish, resuming inventory now."), resumed);
    }
}

TEST_F(TabuloModuleTest, AFailingScheduleStoreIsLoggedAndInitialisationGoesOn) {
    ASSERT_TRUE(Korvel::Tabulo::V2::FilrexDataSource::SetStatus(FilrexStatus::HARVERSTING, 1, TimePointStatus::BEGIN));
    TabuloConfigurationInfo section;
    section.synchronization = Every(600, 1700000000);
    auto module = Module(SERVICE_MODE, Profile(1, section));
    EXPECT_CALL(*actionSystem, AddScheduledAction(_))
        .Times(21)
        .WillRepeatedly(testing::Throw(std::runtime_error("full")));
    Run(*module, 32012, Broadcast(32012));
    EXPECT_EQ(FindLogLines(root.LogFile(), "Error in CreateModuleSchedules").at(0).level, "ERR");
    EXPECT_EQ(root.sleeper->Sleeps().size(), 21u);
    EXPECT_EQ(CountRequested(1047), 1u);
}

TEST_F(TabuloModuleTest, AppliedSectionLeavesItsSchedulesAndItsTextInTheDataTable) {
    TabuloConfigurationInfo section;
    section.tabuloInventory = Every(86400, 1700000000);
    section.filrexIncremental = Every(3600, 1700000000);
    section.filrexInventory = Every(604800, 1700000000);
    section.synchronization = Every(900, 1700000000);
    auto module = Module(SERVICE_MODE);
    Run(*module, 32011, Delivery(Profile(1, section)));
    EXPECT_EQ(Sql("SELECT name FROM DATA WHERE name LIKE 'TABULO_ACTIONCODE_%' ORDER BY name;"),
              "TABULO_ACTIONCODE_1036\nTABULO_ACTIONCODE_1041\nTABULO_ACTIONCODE_1046\nTABULO_ACTIONCODE_1047\n"
              "TABULO_ACTIONCODE_1072");
    const std::string text = Stored(TabuloModule::STORED_CONFIGURATION_KEY);
    std::ostringstream expected;
    expected << section;
    EXPECT_EQ(text, expected.str());
    Korvel::Common::Platform::Host::HostCommandRunner runner;
    const auto jq = runner.Run({"jq", {"-e", ".tabuloInventory.period"}, std::nullopt, text}, seconds(30));
    EXPECT_EQ(jq.status, 0) << jq.output;
}

TEST_F(TabuloModuleTest, AFirstStartRunsATotalInventoryAndCreatesItsScheduleOnce) {
    TabuloConfigurationInfo section;
    section.tabuloInventory = Every(86400, 1700000000);
    auto module = Module(SERVICE_MODE);
    Run(*module, 32011, Delivery(Profile(1, section)));
    EXPECT_EQ(CountRequested(1074), 1u);
    const auto total = AddedFor(1072);
    ASSERT_EQ(total.size(), 1u);
    EXPECT_EQ(total[0].GetNextExecution(), Now() + seconds(3));
    EXPECT_EQ(total[0].GetPeriodSeconds(), 432000);
    const std::string totalId = Stored("TABULO_ACTIONCODE_1072");
    const std::string firstInventoryId = Stored("TABULO_ACTIONCODE_1036");

    section.tabuloInventory = Every(43200, 1700000000);
    Run(*module, 32011, Delivery(Profile(1, section)));
    EXPECT_EQ(AddedFor(1072).size(), 1u);
    EXPECT_EQ(Stored("TABULO_ACTIONCODE_1072"), totalId);
    EXPECT_EQ(AddedFor(1036).size(), 2u);
    EXPECT_EQ(deleted, (std::vector<unsigned int>{static_cast<unsigned int>(std::stoul(firstInventoryId))}));
    EXPECT_EQ(AddedFor(1036).back().GetPeriodSeconds(), 43200);
}

TEST_F(TabuloModuleTest, AnUnchangedSectionRequestsTheUpdateAgainAndKeepsTheSchedules) {
    TabuloConfigurationInfo section;
    section.synchronization = Every(900, 1700000000);
    auto module = Module(SERVICE_MODE);
    Run(*module, 32011, Delivery(Profile(1, section)));
    const auto schedules = added.size();
    Run(*module, 32011, Delivery(Profile(1, section)));
    EXPECT_EQ(CountRequested(32004), 2u);
    EXPECT_EQ(added.size(), schedules);
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(Logged("Configuration has changed"), 1u);
}

TEST_F(TabuloModuleTest, OnlyAChangeBetweenTwoProfilesRequestsAnIncrementalInventory) {
    struct Case {
        std::uint64_t atStart;
        std::vector<std::uint64_t> deliveries;
        std::size_t incremental;
    };
    const Case cases[] = {
        {5, {6}, 1},    {0, {6}, 0},    {6, {0}, 0},
        {5, {5}, 0},    {0, {6, 7}, 1},  // the stored profile follows a change from 0 ...
        {6, {0, 7}, 0},                  // ... and a change to 0
    };
    for (const auto& c : cases) {
        queued.clear();
        auto module = Module(SERVICE_MODE, Profile(c.atStart, TabuloConfigurationInfo()));
        for (const auto profile : c.deliveries)
            Run(*module, 32011, Delivery(Profile(profile, TabuloConfigurationInfo())));
        EXPECT_EQ(CountRequested(1036), c.incremental) << c.atStart << " then " << c.deliveries.size();
    }
    EXPECT_EQ(Logged("Profile has changed, requesting TABULO incremental inventory"), 2u);
}

TEST_F(TabuloModuleTest, FirstRunOfAnAddedScheduleFollowsItsGrid) {
    constexpr std::int64_t START = 1700000000;
    constexpr std::int64_t HOUR = 3600;
    struct Case {
        const char* name;
        std::int64_t start, period, now;
        std::int32_t lastRun;  // 0: none stored
        std::int64_t firstRun;
        bool totalInventory;
    };
    const Case cases[] = {
        {"last run before the grid point", START, HOUR, START + 3 * HOUR + 1800, START + 2 * HOUR, START + 3 * HOUR,
         false},
        {"last run on the grid point", START, HOUR, START + 3 * HOUR + 1800, START + 3 * HOUR, START + 4 * HOUR, false},
        {"last run after the grid point", START, HOUR, START + 3 * HOUR + 1800, START + 3 * HOUR + 60, START + 4 * HOUR,
         false},
        {"start in the future", START, HOUR, START - 2 * HOUR - 1800, 1000, START - 2 * HOUR, false},
        {"period 0 after earlier runs", START, 0, START + HOUR, START - HOUR, START, false},
        {"never ran", START, HOUR, START + 5 * HOUR, 0, START, true},
        {"period 0, never ran", START, 0, START + HOUR, 0, START, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            V2::DataBase base;  // a clean slate for the case
            base.ExecuteSentence("DELETE FROM DATA");
            base.Commit();
        }
        queued.clear();
        added.clear();
        if (c.lastRun != 0) {
            ASSERT_TRUE(V2::DataBase::SetDataTable("TABULO_INVENTORY", c.lastRun));
        }
        root.clock->Set(Clock::time_point(seconds(c.now)));
        TabuloConfigurationInfo section;
        section.tabuloInventory = Every(c.period, c.start);
        auto module = Module(SERVICE_MODE);
        Run(*module, 32011, Delivery(Profile(1, section)));
        const auto inventory = AddedFor(1036);
        ASSERT_EQ(inventory.size(), 1u);
        EXPECT_EQ(inventory[0].GetNextExecution(), At(c.firstRun));
        EXPECT_EQ(inventory[0].GetPeriodSeconds(), c.period);
        EXPECT_EQ(CountRequested(1074), c.totalInventory ? 1u : 0u);
        EXPECT_EQ(AddedFor(1072).size(), c.totalInventory ? 1u : 0u);
    }
}

TEST_F(TabuloModuleTest, AMissingSectionKeepsTheStoredTextAndStillComparesProfiles) {
    TabuloConfigurationInfo section;
    section.synchronization = Every(900, 1700000000);
    auto module = Module(SERVICE_MODE, Profile(5, section));
    Run(*module, 32011, Delivery(Profile(5, section)));
    const std::string stored = Stored(TabuloModule::STORED_CONFIGURATION_KEY);
    const auto schedules = added.size();
    Run(*module, 32011, Delivery(Profile(6, std::nullopt)));
    EXPECT_EQ(FindLogLines(root.LogFile(), "Missing configuration").at(0).level, "ERR");
    EXPECT_EQ(Stored(TabuloModule::STORED_CONFIGURATION_KEY), stored);
    EXPECT_EQ(added.size(), schedules);
    EXPECT_EQ(CountRequested(1036), 1u);
}

TEST_F(TabuloModuleTest, AProfileWithoutTheSectionIsAppliedAsADefaultSection) {
    AgentConfigurationInfo configuration;
    configuration = std::string(R"({"profile":1,"communication":{"port":1}})");
    auto module = Module(SERVICE_MODE);
    Run(*module, 32011, Delivery(configuration));
    std::ostringstream expected;
    expected << TabuloConfigurationInfo();
    EXPECT_EQ(Stored(TabuloModule::STORED_CONFIGURATION_KEY), expected.str());
    EXPECT_EQ(Logged("Missing configuration"), 0u);
    EXPECT_EQ(Logged("Configuration has changed"), 1u);
    EXPECT_TRUE(added.empty());
}

TEST_F(TabuloModuleTest, AConfigurationOfTheWrongKindLeavesTheHandler) {
    auto module = Module(SERVICE_MODE);
    ActionParameters parameters;
    parameters.Set(COMMON_PARAMETER_CONFIGURATION, std::string("{}"));
    EXPECT_THROW(Run(*module, 32011, parameters), boost::bad_get);
}

TEST_F(TabuloModuleTest, ExpiredDependenciesStopTheConstruction) {
    std::weak_ptr<ModuleDependencies> gone = Dependencies(SERVICE_MODE);
    EXPECT_THROW(TabuloModule module(gone), std::bad_weak_ptr);
}

// A module whose configuration update is a handler of the test, as an action group would register it.
class ModuleWithUpdate : public TabuloModule {
public:
    ModuleWithUpdate(const std::weak_ptr<ModuleDependencies>& dependencies, std::atomic<int>& updates)
        : TabuloModule(dependencies) {
        _actionMap[UPDATE_CONFIGURATION_ACTION] = [&updates](ActionParameters&) {
            ++updates;
            return ActionResponse();
        };
    }
};

TEST_F(TabuloModuleTest, InitialisationReturnsWhileTheOtherWorkerIsBusy) {
    root.hostFacts->hardwareThreads = 2;  // a pool of two workers
    auto stopFlag = std::make_shared<std::atomic<bool>>(false);
    auto system = std::make_shared<Korvel::CORE::ActionSystem>(factory.database, stopFlag);
    system->ForceSchedulesLoaded();
    dependencies =
        std::make_shared<ModuleDependencies>(system, AgentConfigurationInfo(), factory.database, communication,
                                             std::weak_ptr<IModule>(), identification, SERVICE_MODE);
    std::atomic<int> updates{0};
    ModuleWithUpdate module(dependencies, updates);
    std::shared_ptr<void> stopper(nullptr, [&system](void*) { system->Stop(); });

    std::promise<void> holding, release;
    auto released = release.get_future().share();
    ModuleAction blocker;
    blocker.SetActionCode(9);
    blocker.SetFunction([&holding, released] {
        holding.set_value();
        released.wait();
        return ActionResponse();
    });
    system->RunActionAsync(blocker);
    holding.get_future().wait();

    auto init =
        std::async(std::launch::async, [&] { return system->RunAction(module.GetAction(32012, Broadcast(32012))); });
    const auto status = init.wait_for(seconds(20));
    release.set_value();
    ASSERT_EQ(status, std::future_status::ready);
    init.get();
    EXPECT_EQ(updates.load(), 1);
}

}  // namespace
