#include "Base/Common/DataAccess/AgentData.h"
#include "Modules/VOLTARO/DataAccess/VoltaroDataSource.h"
#include "Modules/VOLTARO/VoltaroModule.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/OpensslDecrypt.h"
#include "Tests/Voltaro/VoltaroTesting.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace {

using namespace Korvel::Common;
using Korvel::Voltaro::DownloadPoliciesVoltaro;
using Korvel::Voltaro::PolicyInfo;
using Korvel::Voltaro::VoltaroModule;
using Korvel::Voltaro::V2::VoltaroDataSource;
using std::chrono::seconds;

/// The module as an active platform would set it up: initialised, with its downloader, and with
/// recording handlers for the codes the plan runs on its own thread.
class PlanModule : public VoltaroModule {
public:
    explicit PlanModule(const std::shared_ptr<ModuleDependencies>& dependencies) : VoltaroModule(dependencies) {
        _initialized = true;
        _policyDownloader = std::make_unique<DownloadPoliciesVoltaro>(dependencies, _actionMapper, _actionMap);
        for (const unsigned int code : {SEND_INVENTORY, ECONOMIC_PLAN_ACTION, POWER_TRACKING})
            _actionMap[code] = [this, code](ActionParameters&) {
                ran.push_back(code);
                return ActionResponse();
            };
    }
    using VoltaroModule::ApplyPolicies;
    using VoltaroModule::CreateSchedules;
    using VoltaroModule::DeletePolicies;
    using VoltaroModule::GetPendingTasks;
    using VoltaroModule::OnNewConfiguration;
    using VoltaroModule::SendInventory;
    std::mutex& PolicyLock() { return _policyMutex; }
    bool ForbidsPrograms() const { return _forbiddenProgramsActions != nullptr; }
    std::vector<std::string> Patterns() const { return _forbiddenProgramsActions->GetForbiddenPatterns(); }
    bool MonitorsUsb() const { return _usbMonitor != nullptr; }
    const std::optional<VoltaroConfigurationInfo>& Configuration() const { return _configuration; }

    std::vector<unsigned int> ran;
};

class VoltaroPlanTest : public Korvel::Testing::VoltaroPlanFixture {
protected:
    PlanModule& Module(AgentConfigurationInfo configuration = AgentConfigurationInfo()) {
        dependencies = VoltaroDependencies(std::move(configuration));
        module = std::make_unique<PlanModule>(dependencies);
        return *module;
    }
    void StorePolicy(const std::string& fixture = "voltaro/policy/full.json") {
        std::istringstream stream(Korvel::Testing::ReadFixture(fixture));
        ASSERT_TRUE(VoltaroDataSource::UpdatePolicy(PolicyInfo(stream)));
    }
    std::vector<std::string> Cleared() const {
        std::vector<std::string> tables;
        for (const auto& line : Korvel::Testing::FindLogLines(root.LogFile(), "Table VOLTARO_"))
            tables.push_back(line.message.substr(6, line.message.find(" clear") - 6));
        return tables;
    }
    ActionTimePoint Now() const { return std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now()); }
    std::vector<std::string> OutFiles() const {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(root.ServiceDir("out")))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        return files;
    }
    static std::string SentName(std::int64_t time) {
        return "Office Mac.jsonvoltaro-" + std::to_string(time) + ".jsonvoltaro";
    }
    // The start date and the USB part of the document sent at `time`.
    std::string Sent(std::int64_t time) {
        const std::filesystem::path archive = root.Root() / "opened.zip";
        EXPECT_EQ(Korvel::Testing::DecryptWithOpenssl(root.ServiceDir("out") / SentName(time), archive), 0);
        const std::filesystem::path document = root.Root() / "document.json";
        Korvel::Testing::WriteFile(
            document, Korvel::Testing::RunOnHost("unzip", {"-p", archive.string(), "Office Mac.jsonvoltaro"}));
        return Korvel::Testing::RunOnHost(
            "python3", {"-c", "import json,sys\nd = json.load(open(sys.argv[1]))\nprint(d['startDate'], d.get('usb'))",
                        document.string()});
    }

    std::shared_ptr<ModuleDependencies> dependencies;
    std::unique_ptr<PlanModule> module;
    ActionParameters none;
};

TEST_F(VoltaroPlanTest, AConfigurationIsKeptOnlyWithItsSection) {
    auto& subject = Module();
    subject.OnNewConfiguration(none);
    EXPECT_EQ(Logged("There is not new configuration"), 1u);

    AgentConfigurationInfo configuration;
    configuration.voltaro = VoltaroConfigurationInfo();
    configuration.voltaro->inventory = ScheduleInfo();
    configuration.voltaro->inventory->period = seconds(3600);
    ActionParameters delivery;
    delivery.Set(COMMON_PARAMETER_CONFIGURATION, configuration);
    subject.OnNewConfiguration(delivery);
    ASSERT_TRUE(subject.Configuration());

    ActionParameters bare;
    bare.Set(COMMON_PARAMETER_CONFIGURATION, AgentConfigurationInfo());
    subject.OnNewConfiguration(bare);
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Missing VOLTARO configuration")[0].level, "ERR");
    EXPECT_EQ(subject.Configuration()->inventory->period, seconds(3600));

    // A section without schedules plans nothing.
    delivery.Set(COMMON_PARAMETER_CONFIGURATION, [] {
        AgentConfigurationInfo empty;
        empty.voltaro = VoltaroConfigurationInfo();
        return empty;
    }());
    subject.OnNewConfiguration(delivery);
    subject.CreateSchedules();
    EXPECT_EQ(Logged("Synchronization VOLTARO configuration not set in the Agent profile"), 1u);
    EXPECT_EQ(Logged("Send inventory VOLTARO configuration not set in the Agent profile"), 1u);
    EXPECT_TRUE(added.empty());
}

TEST_F(VoltaroPlanTest, TheSchedulesStartNowOrAtTheNextInventory) {
    AgentConfigurationInfo configuration;
    configuration.voltaro = VoltaroConfigurationInfo();
    configuration.voltaro->synchronization = ScheduleInfo();
    configuration.voltaro->synchronization->period = seconds(900);
    configuration.voltaro->inventory = ScheduleInfo();
    configuration.voltaro->inventory->period = seconds(3600);
    configuration.voltaro->inventory->startTime = std::chrono::sys_seconds(seconds(1709640000));
    auto& subject = Module();
    ActionParameters delivery;
    delivery.Set(COMMON_PARAMETER_CONFIGURATION, configuration);
    subject.OnNewConfiguration(delivery);
    subject.CreateSchedules();
    ASSERT_EQ(AddedFor(31003).size(), 1u);
    EXPECT_EQ(AddedFor(31003)[0].GetNextExecution(), std::chrono::floor<seconds>(Now()));
    EXPECT_EQ(AddedFor(31003)[0].GetPeriodSeconds(), 900);
    ASSERT_EQ(AddedFor(31001).size(), 1u);
    EXPECT_EQ(AddedFor(31001)[0].GetNextExecution(), ActionTimePoint(seconds(1709640000)));
}

TEST_F(VoltaroPlanTest, ApplyingFollowsTheStoredFlags) {
    auto& subject = Module();
    {
        std::lock_guard taken(subject.PolicyLock());
        subject.ApplyPolicies(none);
    }
    EXPECT_EQ(Logged("Alredy runing apply Policy"), 1u);
    subject.ApplyPolicies(none);
    EXPECT_EQ(Logged("Apply VOLTARO policies"), 0u);

    StorePolicy();
    subject.ApplyPolicies(none);
    ASSERT_TRUE(subject.ForbidsPrograms());
    EXPECT_EQ(subject.Patterns(), (std::vector<std::string>{"notepad.*", "game.exe"}));
    EXPECT_TRUE(subject.MonitorsUsb());
    EXPECT_EQ(Logged("USB Track start running"), 1u);
    EXPECT_EQ(QueuedCodes(), (std::vector<unsigned int>{31101}));

    StorePolicy("voltaro/policy/no-settings.json");
    subject.ApplyPolicies(none);
    EXPECT_FALSE(subject.ForbidsPrograms());
    EXPECT_EQ(QueuedCodes(), (std::vector<unsigned int>{31101, 31102}));
    // No restriction section: the monitor is stopped, the tracker is not started again.
    EXPECT_EQ(Logged("USB Track start running"), 1u);
}

TEST_F(VoltaroPlanTest, ABusyRemovalRetriesInTwoMinutes) {
    auto& subject = Module();
    StorePolicy();
    {
        std::lock_guard taken(subject.PolicyLock());
        subject.DeletePolicies(none);
    }
    const auto retry = AddedFor(31005);
    ASSERT_EQ(retry.size(), 1u);
    EXPECT_EQ(retry[0].GetNextExecution(), Now() + seconds(120));
    EXPECT_EQ(retry[0].GetPeriodSeconds(), 0);
    EXPECT_EQ(VoltaroDataSource::GetPolicyID(), 7);
    EXPECT_TRUE(subject.ran.empty());
}

struct DeleteCase {
    std::string name;
    std::int64_t lastRequestAgo;
    std::vector<unsigned int> ran;
};

class VoltaroPlanDeleteTest : public VoltaroPlanTest, public testing::WithParamInterface<DeleteCase> {};

TEST_P(VoltaroPlanDeleteTest, RemovalClearsTheTablesInOrderAndKeepsTheSynchronization) {
    auto& subject = Module();
    StorePolicy();
    AgentData data(factory.database, "DATA");
    for (const auto& [code, id] : std::vector<std::pair<int, int>>{{31001, 5}, {31003, 6}, {31004, 7}, {31103, 8}})
        data.SetInt64("VOLTARO_ACTIONCODE_" + std::to_string(code), id);
    VoltaroDataSource::SetDataTable(NowSeconds() - GetParam().lastRequestAgo,
                                    VoltaroDataSource::LAST_INVENTORY_REQUEST);
    VoltaroDataSource::SetTrackUSBTable(100, 1, 1, 0);
    VoltaroDataSource::SetTrackForbiddenPrograms("game.exe", -1);
    subject.ApplyPolicies(none);

    subject.DeletePolicies(none);
    EXPECT_EQ(subject.ran, GetParam().ran);
    EXPECT_EQ(deleted, (std::vector<unsigned int>{8, 7}));
    EXPECT_EQ(Cleared(), (std::vector<std::string>{"VOLTARO_TRACK_FORBIDDEN_PROGRAMS", "VOLTARO_TRACK_USB",
                                                   "VOLTARO_FORBIDDEN_PROGRAMS", "VOLTARO_SCHEDULE_PLAN",
                                                   "VOLTARO_POWER_PLAN", "VOLTARO_POWER_POLICY", "VOLTARO_DATA"}));
    EXPECT_FALSE(subject.ForbidsPrograms());
    EXPECT_EQ(Logged("USB Track stop running"), 1u);
    EXPECT_EQ(VoltaroDataSource::GetPolicyID(), -1);
    EXPECT_EQ(Sql("SELECT group_concat(name) FROM DATA WHERE name LIKE 'VOLTARO_ACTIONCODE_%' ORDER BY name"),
              "VOLTARO_ACTIONCODE_31001,VOLTARO_ACTIONCODE_31003");
    EXPECT_EQ(Logged("Synchronization VOLTARO configuration not set in the Agent profile"), 1u);
}

INSTANTIATE_TEST_SUITE_P(LastRequests, VoltaroPlanDeleteTest,
                         testing::Values(DeleteCase{"LessThanAnHour", 3599, {31102}},
                                         DeleteCase{"AnHour", 3600, {31001, 31102}}),
                         [](const testing::TestParamInfo<DeleteCase>& info) { return info.param.name; });

TEST_F(VoltaroPlanTest, AnInventoryLeavesTheLatestStatusAndEmptyTracks) {
    auto& subject = Module();
    StorePolicy();
    const std::int64_t start = NowSeconds();
    VoltaroDataSource::SetDataTable(start - 7200, VoltaroDataSource::LAST_INVENTORY_REQUEST);
    VoltaroDataSource::SetPowerStatusTable(3, static_cast<std::int32_t>(start - 7200));
    VoltaroDataSource::SetTrackUSBTable(100, 1, 1, 0);
    VoltaroDataSource::SetTrackForbiddenPrograms("game.exe", -1);
    ActionParameters task;
    task.Set<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID, 77);

    subject.SendInventory(task);
    EXPECT_EQ(subject.ran, (std::vector<unsigned int>{31103}));
    EXPECT_EQ(Sql("SELECT status || ':' || date FROM VOLTARO_POWER_STATUS"), "2:" + std::to_string(start));
    EXPECT_EQ(Sql("SELECT (SELECT count(*) FROM VOLTARO_TRACK_USB) + (SELECT count(*) FROM "
                  "VOLTARO_TRACK_FORBIDDEN_PROGRAMS)"),
              "0");
    EXPECT_EQ(VoltaroDataSource::GetLastInventoryRequest(), start);
    EXPECT_EQ(QueuedCodes(), (std::vector<unsigned int>{32015}));
    const auto statuses = communication->Queued();
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].actionCode, 2u);
    EXPECT_NE(statuses[0].message.utf8_string().find("\"status\":\"2\""), std::string::npos) << statuses[0].message;

    // Less than an hour since: nothing is written.
    subject.SendInventory(none);
    EXPECT_EQ(Logged("There are less than one hour of information, it is not possible to generate an inventory"), 1u);
    EXPECT_EQ(subject.ran.size(), 1u);
}

TEST_F(VoltaroPlanTest, AFailedInventoryIsPlannedAgainInFiveMinutes) {
    auto& subject = Module();
    StorePolicy();
    VoltaroDataSource::SetDataTable(NowSeconds() - 7200, VoltaroDataSource::LAST_INVENTORY_REQUEST);
    root.cipherMaterial->material.reset();
    subject.SendInventory(none);
    EXPECT_EQ(Logged("VOLTARO Inventory fail - try again in 5 minutes "), 1u);
    const auto retry = AddedFor(31001);
    ASSERT_EQ(retry.size(), 1u);
    EXPECT_EQ(retry[0].GetNextExecution(), Now() + seconds(300));
    EXPECT_EQ(retry[0].GetPeriodSeconds(), 0);
    EXPECT_TRUE(root.sleeper->Sleeps().empty());

    // Without a policy nothing is tried.
    Sql("DELETE FROM VOLTARO_DATA WHERE name = 'VOLTARO_POLICY_ID'");
    subject.SendInventory(none);
    EXPECT_EQ(Logged("Not policy in device, it is not possible send inventory"), 1u);
}

// A document that reached the out folder is sent, even when its time cannot be kept: the period
// is closed, nothing is planned again, and the next run a period later carries the next data.
TEST_F(VoltaroPlanTest, AnInventoryWhoseTimeIsNotStoredIsSentOnce) {
    auto& subject = Module();
    StorePolicy();
    Sql("CREATE TRIGGER refuse_insert BEFORE INSERT ON DATA WHEN NEW.name = 'VOLTARO_INVENTORY' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Sql("CREATE TRIGGER refuse_update BEFORE UPDATE ON DATA WHEN NEW.name = 'VOLTARO_INVENTORY' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const std::int64_t start = NowSeconds();
    VoltaroDataSource::SetDataTable(start - 7200, VoltaroDataSource::LAST_INVENTORY_REQUEST);
    VoltaroDataSource::SetTrackUSBTable(static_cast<std::int32_t>(start - 60), 3, 1, 0);

    subject.SendInventory(none);
    EXPECT_EQ(OutFiles(), std::vector<std::string>{SentName(start)});
    std::vector<std::string> unstored;
    for (const auto& line : Korvel::Testing::FindLogLines(root.LogFile(), "Unable to store VOLTARO_INVENTORY"))
        unstored.push_back(line.level);
    EXPECT_EQ(unstored, std::vector<std::string>{"ERR"});
    EXPECT_EQ(Logged("VOLTARO Inventory Finished"), 1u);
    EXPECT_TRUE(AddedFor(31001).empty());
    EXPECT_EQ(VoltaroDataSource::GetLastInventoryRequest(), start);

    // Five minutes later, when a retry would have come: the period is already sent.
    root.clock->Advance(seconds(300));
    subject.SendInventory(none);
    EXPECT_EQ(OutFiles(), std::vector<std::string>{SentName(start)});

    // A period later: one more document, with that period's data only.
    root.clock->Advance(seconds(3600));
    VoltaroDataSource::SetTrackUSBTable(static_cast<std::int32_t>(start + 3000), 5, 1, 0);
    subject.SendInventory(none);
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{SentName(start), SentName(start + 3900)}));
    EXPECT_EQ(Sent(start), std::to_string((start - 7200) * 1000) + " {'times': 3}\n");
    EXPECT_EQ(Sent(start + 3900), std::to_string(start * 1000) + " {'times': 5}\n");
    EXPECT_TRUE(AddedFor(31001).empty());
}

TEST_F(VoltaroPlanTest, PendingTasksAreAddedInTheServersOrder) {
    auto& subject = Module();
    communication->Script(
        {{true,
          R"([{"id":41,"data":{"actionCode":31001,"applicationCode":31,"parameters":{},"schedule":{"delay":0}}},)"
          R"({"id":42,"data":{"actionCode":31003,"applicationCode":31,"parameters":{},"schedule":{"delay":0}}}])"},
         {true, "[]"}});
    subject.GetPendingTasks(none);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].GetActionCode(), 31001u);
    EXPECT_EQ(added[1].GetActionCode(), 31003u);
    EXPECT_EQ(communication->Sent().back().applicationCode, 31u);
}

}  // namespace
