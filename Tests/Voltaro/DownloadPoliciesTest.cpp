#include "Base/Common/DataAccess/AgentData.h"
#include "Modules/VOLTARO/DataAccess/AdjStatusDateDBSeeker.h"
#include "Modules/VOLTARO/DataAccess/VoltaroDataSource.h"
#include "Modules/VOLTARO/DownloadPoliciesVoltaro.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Voltaro/VoltaroTesting.h"

#include <sstream>

namespace {

using namespace Korvel::Common;
using Korvel::Voltaro::AdjStatusDateDBSeeker;
using Korvel::Voltaro::DownloadPoliciesVoltaro;
using Korvel::Voltaro::PolicyInfo;
using Korvel::Voltaro::V2::VoltaroDataSource;
using std::chrono::seconds;
using Reply = Korvel::Testing::FakeCommunicationSystem::Reply;

ScheduleInfo Every(std::int64_t periodSeconds) {
    ScheduleInfo schedule;
    schedule.period = seconds(periodSeconds);
    return schedule;
}

AgentConfigurationInfo Profile(std::optional<std::int64_t> synchronization, std::optional<std::int64_t> inventory) {
    AgentConfigurationInfo configuration;
    VoltaroConfigurationInfo section;
    if (synchronization) section.synchronization = Every(*synchronization);
    if (inventory) section.inventory = Every(*inventory);
    configuration.voltaro = section;
    return configuration;
}

Reply Answer(std::uint32_t result, const std::string& message) {
    Reply reply(true, message);
    reply.result = result;
    return reply;
}

class DownloadPoliciesTest : public Korvel::Testing::VoltaroPlanFixture {
protected:
    DownloadPoliciesVoltaro& Downloader(AgentConfigurationInfo configuration = Profile(600, 3600)) {
        dependencies = VoltaroDependencies(std::move(configuration));
        downloader = std::make_unique<DownloadPoliciesVoltaro>(dependencies, mapper, table);
        return *downloader;
    }
    void StorePolicy(const std::string& json) {
        std::istringstream stream(json);
        ASSERT_TRUE(VoltaroDataSource::UpdatePolicy(PolicyInfo(stream)));
    }
    void At(const std::string& utc) {
        std::tm fields{};
        std::istringstream(utc) >> std::get_time(&fields, "%Y-%m-%dT%H:%M:%S");
        root.clock->Set(std::chrono::system_clock::from_time_t(timegm(&fields)));
    }
    std::size_t Lines(const std::string& text) const { return Logged(text); }

    /// Codes the downloader ran on its own thread, in order.
    std::vector<unsigned int> ran;
    ActionPerformerBase::ActionMapper mapper = [this](unsigned int code, const ActionParameters& parameters) {
        ModuleAction action(parameters);
        action.SetActionCode(code);
        action.SetFunction([this, code] {
            ran.push_back(code);
            if (code == 31001) inventoryBeforeUpdate = Logged("Policy updated") == 0;
            return ActionResponse();
        });
        return action;
    };
    bool inventoryBeforeUpdate = false;
    ActionPerformerBase::ActionMap table;
    std::shared_ptr<ModuleDependencies> dependencies;
    std::unique_ptr<DownloadPoliciesVoltaro> downloader;
};

TEST_F(DownloadPoliciesTest, OneUsableScheduleIsEnough) {
    EXPECT_TRUE(Downloader(Profile(0, 3600)).IsValidConfig());
    EXPECT_TRUE(Downloader(Profile(600, std::nullopt)).IsValidConfig());
    EXPECT_FALSE(Downloader(Profile(0, 0)).IsValidConfig());
    EXPECT_EQ(Lines("Invalid Synchronization value in VOLTARO "), 2u);
    EXPECT_EQ(Lines("Invalid Send value in VOLTARO "), 2u);
    EXPECT_FALSE(Downloader(AgentConfigurationInfo()).IsValidConfig());
    EXPECT_EQ(Lines("ScheduleInfo in VOLTARO configuration not set"), 1u);
    // An unusable configuration asks the server nothing.
    Downloader(Profile(0, 0)).DownloadPolicies();
    EXPECT_TRUE(communication->Sent().empty());
}

TEST_F(DownloadPoliciesTest, ThePolicyInformationIsAskedWithTheGuid) {
    communication->Script({Answer(0, R"({"policyId":7,"updateDate":1700000600000})"), Answer(31003, ""), Reply(false),
                           Answer(0, "not json"), Answer(0, R"({"policyId":9,"updateDate":"x"})")});
    auto& subject = Downloader();
    EXPECT_EQ(subject.GetPolicyInfo(), (std::pair<std::int32_t, std::int64_t>{7, 1700000600000}));
    const auto sent = communication->Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].actionCode, 31001u);
    EXPECT_EQ(sent[0].applicationCode, 31u);
    EXPECT_EQ(sent[0].guid, std::optional<std::string>("guid-1234"));
    EXPECT_TRUE(sent[0].message.empty());

    EXPECT_EQ(subject.GetPolicyInfo(), (std::pair<std::int32_t, std::int64_t>{0, 0}));
    EXPECT_EQ(Lines("Response message empty"), 1u);
    EXPECT_EQ(subject.GetPolicyInfo(), (std::pair<std::int32_t, std::int64_t>{-1, 0}));
    EXPECT_EQ(Lines("An error has occurred in the connection to the server."), 1u);
    EXPECT_EQ(subject.GetPolicyInfo(), (std::pair<std::int32_t, std::int64_t>{-1, 0}));
    // What was read before the error stays.
    EXPECT_EQ(subject.GetPolicyInfo(), (std::pair<std::int32_t, std::int64_t>{9, 0}));
    EXPECT_EQ(Lines("Could not read JSON from server message, "), 2u);
    EXPECT_EQ(Lines("guid-1234"), 0u);
}

TEST_F(DownloadPoliciesTest, NoAssignedPolicyRemovesTheStoredOneAtOnce) {
    communication->Script({Answer(31003, "")});
    Downloader().DownloadPolicies();
    EXPECT_EQ(Lines("There are not policies assigned for this device"), 1u);
    EXPECT_EQ(Requested(), (std::vector<unsigned int>{31005}));
    EXPECT_EQ(queued[0].GetParameters().Get<std::uint32_t>(ActionPerformerBase::PARAMETER_ACTION_CODE_DELAY), 0u);
    EXPECT_TRUE(communication->FileStatusRequests().empty());
}

TEST_F(DownloadPoliciesTest, AnUnchangedPolicyIsNotFetched) {
    StorePolicy(R"({"id":7,"updateDate":55})");
    communication->Script({Answer(0, R"({"policyId":7,"updateDate":55})")});
    Downloader().DownloadPolicies();
    EXPECT_EQ(Lines("Policy file does not change"), 1u);
    EXPECT_TRUE(communication->FileStatusRequests().empty());
    EXPECT_TRUE(communication->PolicyDownloads().empty());
}

TEST_F(DownloadPoliciesTest, AChangedPolicyIsDownloadedAfterTheOldOnesInventory) {
    StorePolicy(R"({"id":6,"updateDate":1})");
    const auto file = root.Root() / "policy-7.json";
    Korvel::Testing::WriteFile(file, Korvel::Testing::ReadFixture("voltaro/policy/full.json"));
    communication->Script({Answer(0, R"({"policyId":7,"updateDate":1700000600000})")});
    communication->ScriptFileStatus({RemoteFileStatus::NewVersionOnServer});
    communication->ScriptPolicyDownloads({file});
    Downloader().DownloadPolicies();

    const auto status = communication->FileStatusRequests();
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].type, 3);
    EXPECT_EQ(status[0].id, 7);
    EXPECT_EQ(communication->PolicyDownloads(), (std::vector<unsigned int>{7}));
    EXPECT_EQ(ran, (std::vector<unsigned int>{31001}));
    EXPECT_TRUE(inventoryBeforeUpdate);
    EXPECT_EQ(VoltaroDataSource::GetPolicyID(), 7);
    EXPECT_EQ(Lines("Saving policy file in database 7"), 1u);
    EXPECT_EQ(QueuedCodes(), (std::vector<unsigned int>{31004}));
}

TEST_F(DownloadPoliciesTest, AFirstPolicyRunsNoInventoryAndAFailedDownloadRetriesOnce) {
    const auto file = root.Root() / "policy-7.json";
    Korvel::Testing::WriteFile(file, R"({"id":7,"updateDate":3})");
    communication->Script(
        {Answer(0, R"({"policyId":7,"updateDate":3})"), Answer(0, R"({"policyId":8,"updateDate":3})")});
    communication->ScriptFileStatus({RemoteFileStatus::NewVersionOnServer, RemoteFileStatus::NewVersionOnServer});
    communication->ScriptPolicyDownloads({file, std::nullopt});
    auto& subject = Downloader();
    subject.DownloadPolicies();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(VoltaroDataSource::GetPolicyID(), 7);

    subject.DownloadPolicies();
    EXPECT_EQ(Lines("Could not get VOLTARO Policy file. Retrying in 60 seconds"), 1u);
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "Could not get VOLTARO Policy file")[0].level, "WRN");
    EXPECT_EQ(Requested(), (std::vector<unsigned int>{31003}));
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(VoltaroDataSource::GetPolicyID(), 7);
}

TEST_F(DownloadPoliciesTest, APolicyBeingUpdatedMovesTheSynchronizationOnePeriodAhead) {
    communication->Script(
        {Answer(0, R"({"policyId":7,"updateDate":3})"), Answer(0, R"({"policyId":7,"updateDate":3})")});
    communication->ScriptFileStatus({RemoteFileStatus::UpdatingOnServer, RemoteFileStatus::UpToDate});
    auto& subject = Downloader();
    subject.DownloadPolicies();
    const auto moved = AddedFor(31003);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].GetNextExecution(),
              std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now()) + seconds(600));
    EXPECT_EQ(moved[0].GetPeriodSeconds(), 600);
    EXPECT_EQ(Lines("Policy update not completed, reschedule download policies"), 1u);
    subject.DownloadPolicies();
    EXPECT_EQ(Lines("Policy file is up-to-date"), 1u);
    EXPECT_TRUE(communication->PolicyDownloads().empty());
}

struct SaveCase {
    std::string name;
    std::string at;
};

class DownloadPoliciesSaveTest : public DownloadPoliciesTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(DownloadPoliciesSaveTest, AStoredPolicyIsAppliedOnTheTenMinuteGrid) {
    At(GetParam().at);
    VoltaroDataSource::SetDataTable(1, AdjStatusDateDBSeeker::DB_DATE_ADJUST_STATUS_DATE);
    const auto file = root.Root() / "full.json";
    Korvel::Testing::WriteFile(file, Korvel::Testing::ReadFixture("voltaro/policy/full.json"));
    DownloadFileResponseInfo response;
    response.path = file.string();
    ASSERT_TRUE(Downloader().SavePolicyInDatabase(response));

    std::tm expected{};
    std::istringstream("2024-03-05T10:30:01") >> std::get_time(&expected, "%Y-%m-%dT%H:%M:%S");
    const auto firstRun = std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::from_time_t(timegm(&expected)));
    for (const unsigned int code : {31004u, 31103u}) {
        const auto schedules = AddedFor(code);
        ASSERT_EQ(schedules.size(), 1u) << code;
        EXPECT_EQ(schedules[0].GetNextExecution(), firstRun) << code;
        EXPECT_EQ(schedules[0].GetPeriodSeconds(), 600) << code;
    }
    EXPECT_EQ(QueuedCodes(), (std::vector<unsigned int>{31004}));
    EXPECT_FALSE(AdjStatusDateDBSeeker().GetLastAdjStatusChangeDate());
    // The first period begins now, with an "On" row at the start of the hour.
    EXPECT_EQ(VoltaroDataSource::GetLastInventoryRequest(), NowSeconds());
    EXPECT_EQ(Sql("SELECT status || ':' || date FROM VOLTARO_POWER_STATUS"), "2:" + std::to_string(1709632800));
}

INSTANTIATE_TEST_SUITE_P(Moments, DownloadPoliciesSaveTest,
                         testing::Values(SaveCase{"MidInterval", "2024-03-05T10:23:40"},
                                         SaveCase{"OnABoundary", "2024-03-05T10:20:00"}),
                         [](const testing::TestParamInfo<SaveCase>& info) { return info.param.name; });

TEST_F(DownloadPoliciesTest, APlanWithoutSchedulesRefusesTheFile) {
    const auto file = root.Root() / "bad.json";
    Korvel::Testing::WriteFile(file, R"({"id":4,"settings":{"energy":{"energyPlan":[
        {"id":1,"name":"Lazy","description":"","energyAction":[],"scheduler":[]}]}}})");
    DownloadFileResponseInfo response;
    response.path = file.string();
    EXPECT_FALSE(Downloader().SavePolicyInDatabase(response));
    EXPECT_EQ(Lines(" Review the scheduling configuration of the energy policy Lazy "), 1u);
    EXPECT_EQ(VoltaroDataSource::GetPolicyID(), -1);
    EXPECT_TRUE(added.empty());
    response.path = (root.Root() / "missing.json").string();
    EXPECT_FALSE(Downloader().SavePolicyInDatabase(response));
    EXPECT_EQ(Lines("invalid policy file"), 1u);
}

TEST_F(DownloadPoliciesTest, TheAdjustmentDateIsKeptInMilliseconds) {
    AdjStatusDateDBSeeker seeker;
    EXPECT_FALSE(seeker.GetLastAdjStatusChangeDate());
    const auto date = std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123));
    EXPECT_TRUE(seeker.SetLastAdjStatusChangeDate(date));
    EXPECT_EQ(Sql("SELECT value FROM VOLTARO_DATA WHERE name = 'LAST_ADJUST_STATUS_DATE'"), "1700000000123");
    EXPECT_EQ(seeker.GetLastAdjStatusChangeDate(), date);
    EXPECT_TRUE(seeker.DeleteLastAdjStatusChangeDate());
    EXPECT_FALSE(seeker.GetLastAdjStatusChangeDate());
}

}  // namespace
