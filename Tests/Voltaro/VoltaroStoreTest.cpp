#include "Base/Common/DataAccess/Schemas/VoltaroSchema.h"
#include "Modules/VOLTARO/DataAccess/StoreRetry.h"
#include "Modules/VOLTARO/DataAccess/VoltaroDataSource.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/FakePlatform.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Voltaro/VoltaroTesting.h"

#include <soci/soci-backend.h>
#include <algorithm>

#include <cstdlib>
#include <sstream>

namespace {

using namespace Korvel::Voltaro;
using Korvel::Voltaro::V2::StoreRetry;
using Korvel::Voltaro::V2::VoltaroDataSource;
using std::chrono::milliseconds;

using Korvel::Testing::VoltaroShellTest;

PolicyInfo Policy(const std::string& json) {
    std::istringstream stream(json);
    return PolicyInfo(stream);
}

class VoltaroStoreTest : public Korvel::Testing::VoltaroShellFixture {
protected:
    VoltaroStoreTest() { EXPECT_TRUE(Korvel::Common::V2::VoltaroSchema::CreateVoltaroTables()); }
    std::string Sql(const std::string& statement) const { return Korvel::Testing::Sqlite3(v2.path, statement); }
    std::string Flags() const {
        return Sql(
            "SELECT group_concat(name || '=' || value, ',') FROM (SELECT name, value FROM VOLTARO_DATA "
            "WHERE name IN ('POWER_ALLOWED','FORBIDDEN_PROGRAMS_ALLOWED','USB_STORAGE_ALLOWED') ORDER BY name)");
    }

    Korvel::Testing::OpenDataBaseV2 v2{root};
};

struct FlagCase {
    std::string name;
    std::string policy;
    std::string flags;
    std::string programs;
};

class VoltaroStoreFlagsTest : public VoltaroStoreTest, public testing::WithParamInterface<FlagCase> {};

TEST_P(VoltaroStoreFlagsTest, TheSectionsSetTheirFlags) {
    ASSERT_TRUE(VoltaroDataSource::UpdatePolicy(Policy(GetParam().policy)));
    EXPECT_EQ(Flags(), GetParam().flags);
    EXPECT_EQ(Sql("SELECT count(*) FROM VOLTARO_FORBIDDEN_PROGRAMS"), GetParam().programs);
}

INSTANTIATE_TEST_SUITE_P(
    Sections, VoltaroStoreFlagsTest,
    testing::Values(FlagCase{"NoSettings", R"({"id":3})",
                             "FORBIDDEN_PROGRAMS_ALLOWED=0,POWER_ALLOWED=0,USB_STORAGE_ALLOWED=-1", "0"},
                    FlagCase{"EmptyApplicationList",
                             R"({"id":3,"settings":{"forbiddenPrograms":{"message":"m","application":[]}}})",
                             "FORBIDDEN_PROGRAMS_ALLOWED=1,POWER_ALLOWED=0,USB_STORAGE_ALLOWED=-1", "0"},
                    FlagCase{"UsbAllowed", R"({"id":3,"settings":{"restrictions":{"allowUsb":true}}})",
                             "FORBIDDEN_PROGRAMS_ALLOWED=0,POWER_ALLOWED=0,USB_STORAGE_ALLOWED=1", "0"},
                    FlagCase{"Full", Korvel::Testing::ReadFixture("voltaro/policy/full.json"),
                             "FORBIDDEN_PROGRAMS_ALLOWED=1,POWER_ALLOWED=1,USB_STORAGE_ALLOWED=0", "3"}),
    [](const testing::TestParamInfo<FlagCase>& info) { return info.param.name; });

TEST_F(VoltaroStoreTest, APolicyStoredTwiceLeavesOneSetOfRows) {
    const PolicyInfo policy = Policy(Korvel::Testing::ReadFixture("voltaro/policy/full.json"));
    EXPECT_EQ(VoltaroDataSource::GetPolicyID(), -1);
    EXPECT_EQ(VoltaroDataSource::GetPolicyModificationDate(), -1);
    ASSERT_TRUE(VoltaroDataSource::UpdatePolicy(policy));
    Sql("INSERT INTO VOLTARO_TRACK_USB (id_power_policy, date, number_try) VALUES (1, 5, 2)");
    ASSERT_TRUE(VoltaroDataSource::UpdatePolicy(policy));
    EXPECT_EQ(Sql("SELECT (SELECT count(*) FROM VOLTARO_POWER_POLICY) || ' ' || (SELECT count(*) FROM "
                  "VOLTARO_SCHEDULE_PLAN) || ' ' || (SELECT count(*) FROM VOLTARO_POWER_PLAN) || ' ' || (SELECT "
                  "count(*) FROM VOLTARO_FORBIDDEN_PROGRAMS) || ' ' || (SELECT count(*) FROM VOLTARO_TRACK_USB)"),
              "2 4 4 3 0");
    EXPECT_EQ(Sql("SELECT count(*) FROM VOLTARO_DATA GROUP BY name HAVING count(*) > 1"), "");
    EXPECT_EQ(VoltaroDataSource::GetPolicyID(), 7);
    EXPECT_EQ(VoltaroDataSource::GetPolicyModificationDate(), 1700000600000);
    // The type is stored as read, the behaviour as its lookup row; each plan's rows hang on its own plan
    // row (the second store's rows 3 and 4: the ids keep counting).
    EXPECT_EQ(Sql("SELECT group_concat(type || ':' || behavior || ':' || duration || ':' || id_plan_policy, ' ') "
                  "FROM VOLTARO_POWER_PLAN"),
              "1:2:10:3 5:3:0:3 7:1:65535:3 8:3:0:4");
    EXPECT_EQ(VoltaroDataSource::GetAllPolicyIDs(), (std::map<std::int32_t, std::map<std::int32_t, std::int32_t>>{
                                                        {0, {{0, 4}, {8, 3}}}, {1, {{15, 3}}}, {6, {{0, 3}}}}));
}

TEST_F(VoltaroStoreTest, ApostrophesBecomeUnderscoresOnlyInPlanTexts) {
    const PolicyInfo policy = Policy(R"({"id":4,"settings":{"energy":{"energyPlan":[
        {"id":1,"name":"Bob's","description":"it's","energyAction":[{"actionType":"Restart","behavior":"ByExecution",
         "waitTime":1,"message":"don't"}],"scheduler":[]},
        {"id":1,"name":"Twin","description":"","energyAction":[{"actionType":"Suspend","behavior":"ByInactivity",
         "waitTime":2}],"scheduler":[{"day":"monday","hour":3}]}]},
        "forbiddenPrograms":{"message":"can't","application":[{"exeFileName":"o'neil.exe"}]}}})");
    ASSERT_TRUE(VoltaroDataSource::UpdatePolicy(policy));
    EXPECT_EQ(Sql("SELECT name || '|' || description FROM VOLTARO_POWER_POLICY ORDER BY id LIMIT 1"), "Bob_s|it_s");
    EXPECT_EQ(Sql("SELECT message FROM VOLTARO_POWER_PLAN ORDER BY id LIMIT 1"), "don_t");
    EXPECT_EQ(Sql("SELECT name || '|' || message FROM VOLTARO_FORBIDDEN_PROGRAMS"), "o'neil.exe|can't");
    // Two plans of one id: both hang on the first row.
    EXPECT_EQ(Sql("SELECT group_concat(id_plan_policy) FROM VOLTARO_POWER_PLAN"), "1,1");
    EXPECT_EQ(Sql("SELECT id_power_policy FROM VOLTARO_SCHEDULE_PLAN"), "1");

    const auto programs = VoltaroDataSource::GetForbiddenProgramPolicy();
    EXPECT_EQ(programs.message, "can't");
    ASSERT_EQ(programs.applications.size(), 1u);
    EXPECT_EQ(programs.applications[0].exeFileName, "o'neil.exe");
}

TEST_F(VoltaroStoreTest, TheEnergyPlanIsTheOneOfTheLocalHour) {
    const char* previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    ASSERT_TRUE(VoltaroDataSource::UpdatePolicy(Policy(Korvel::Testing::ReadFixture("voltaro/policy/full.json"))));
    // Monday 2024-01-01 15:30 UTC.
    const auto plan = VoltaroDataSource::GetEnergyPlan(1704123000);
    EXPECT_EQ(plan.name, "Day");
    ASSERT_EQ(plan.actions.size(), 3u);
    EXPECT_EQ(plan.actions[1].actionType, 5);
    EXPECT_EQ(plan.actions[1].behavior, 3);
    // Monday 14:30 is not covered.
    const auto none = VoltaroDataSource::GetEnergyPlan(1704119400);
    EXPECT_EQ(none.id, 0u);
    EXPECT_EQ(none.name, "");
    EXPECT_TRUE(none.actions.empty());
    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// An unknown action type has no lookup row: the foreign key refuses it, and no policy id is left,
// so the next synchronisation downloads the policy again.
TEST_F(VoltaroStoreTest, ARefusedActionMakesTheUpdateFailWithoutAPolicyId) {
    ASSERT_TRUE(VoltaroDataSource::UpdatePolicy(Policy(R"({"id":2,"updateDate":9})")));
    EXPECT_EQ(VoltaroDataSource::GetPolicyID(), 2);
    const PolicyInfo refused = Policy(R"({"id":5,"updateDate":10,"settings":{"energy":{"energyPlan":[
        {"id":1,"name":"n","description":"d","energyAction":[{"actionType":"Nope","behavior":"ByExecution",
         "waitTime":1}],"scheduler":[]}]}}})");
    EXPECT_FALSE(VoltaroDataSource::UpdatePolicy(refused));
    EXPECT_EQ(VoltaroDataSource::GetPolicyID(), -1);
    EXPECT_EQ(VoltaroDataSource::GetPolicyModificationDate(), -1);
    EXPECT_FALSE(Messages("Unable to update policy: ").empty());
}

TEST_F(VoltaroStoreTest, NamedValuesAreSetReadAndDeleted) {
    EXPECT_FALSE(VoltaroDataSource::GetDataTable("LAST_ADJUST_STATUS_DATE"));
    EXPECT_TRUE(VoltaroDataSource::SetDataTable(1700000000123, "LAST_ADJUST_STATUS_DATE"));
    EXPECT_TRUE(VoltaroDataSource::SetDataTable(1700000000456, "LAST_ADJUST_STATUS_DATE"));
    EXPECT_EQ(VoltaroDataSource::GetDataTable("LAST_ADJUST_STATUS_DATE"), 1700000000456);
    EXPECT_EQ(Sql("SELECT count(*) FROM VOLTARO_DATA"), "1");
    EXPECT_TRUE(VoltaroDataSource::DeleteDataTable("LAST_ADJUST_STATUS_DATE"));
    EXPECT_FALSE(VoltaroDataSource::GetDataTable("LAST_ADJUST_STATUS_DATE"));
    EXPECT_EQ(VoltaroDataSource::GetMessageStoredForbiddenPrograms(), "");
    EXPECT_EQ(VoltaroDataSource::GetFirstIDScheduleTable(), -1);
    EXPECT_TRUE(VoltaroDataSource::GetAllPolicyIDs().empty());
}

TEST_F(VoltaroStoreTest, AReaderOfAnUnexpectedColumnTypeGivesUpAtOnce) {
    Sql("INSERT INTO VOLTARO_SCHEDULE_PLAN (day, hour, id_power_policy) VALUES (1, 2, NULL)");
    EXPECT_EQ(VoltaroDataSource::GetFirstIDScheduleTable(), -1);
    EXPECT_EQ(Messages("Unable to Get id from Schedule table : ").size(), 1u);
    EXPECT_TRUE(root.sleeper->Sleeps().empty());
}

TEST_F(VoltaroStoreTest, TracksCountAndTheHistoryIsReadByDate) {
    EXPECT_EQ(VoltaroDataSource::GetUsbStatus(), -1);
    EXPECT_EQ(VoltaroDataSource::GetPowerStatus(), -1);
    EXPECT_EQ(VoltaroDataSource::GetForbiddenProgramsStatus(), -1);
    EXPECT_EQ(VoltaroDataSource::GetLastInventoryRequest(), -1);
    EXPECT_EQ(VoltaroDataSource::GetUsbTrack(), -1);
    Sql("INSERT INTO VOLTARO_TRACK_USB (id_power_policy, date, number_try) VALUES (1, 5, 0)");
    EXPECT_EQ(VoltaroDataSource::GetUsbTrack(), -1);
    Sql("INSERT INTO VOLTARO_TRACK_USB (id_power_policy, date, number_try) VALUES (1, 5, 2), (1, 6, 3)");
    EXPECT_EQ(VoltaroDataSource::GetUsbTrack(), 5);
    EXPECT_EQ(VoltaroDataSource::GetLastIDTrackUSBTable(), 3);

    // Never met: created with 1; a stored 3 becomes 4; 3 for a name without a row stores nothing.
    EXPECT_EQ(VoltaroDataSource::CheckCountForbiddenPrograms("notepad.exe"), -1);
    EXPECT_TRUE(VoltaroDataSource::SetTrackForbiddenPrograms("notepad.exe", -1));
    EXPECT_TRUE(VoltaroDataSource::SetTrackForbiddenPrograms("game.exe", 0));
    Sql("UPDATE VOLTARO_TRACK_FORBIDDEN_PROGRAMS SET number_try = 3 WHERE forbidden_programs = 'notepad.exe'");
    EXPECT_TRUE(VoltaroDataSource::SetTrackForbiddenPrograms("notepad.exe", 3));
    EXPECT_TRUE(VoltaroDataSource::SetTrackForbiddenPrograms("absent.exe", 3));
    EXPECT_EQ(VoltaroDataSource::GetForbiddenProgramTrack(),
              (std::vector<ForbiddenProgramsTrackInfo>{{"notepad.exe", 4}, {"game.exe", 1}}));
    EXPECT_EQ(VoltaroDataSource::GetLastIDTrackSoftwareTable(), 2);

    EXPECT_FALSE(VoltaroDataSource::GetLastStatusPowerTrack());
    for (const auto& [status, date] : std::vector<std::pair<int, int>>{{3, 300}, {2, 100}, {4, 200}})
        EXPECT_TRUE(VoltaroDataSource::SetPowerStatusTable(status, date));
    EXPECT_EQ(VoltaroDataSource::GetLastStatusPowerTrack(250), 2);
    EXPECT_EQ(VoltaroDataSource::GetLastStatusPowerTrack(50), -1);
    std::vector<std::int64_t> dates;
    for (const auto& row : VoltaroDataSource::GetPowerTrack()) dates.push_back(row.date);
    EXPECT_EQ(dates, (std::vector<std::int64_t>{100, 200, 300}));
    const auto latest = VoltaroDataSource::GetLastStatusPowerTrack();
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->status, 3);
    EXPECT_EQ(latest->id, 1);
    EXPECT_EQ(VoltaroDataSource::GetLastIDTrackPowerTable(), 3);
    // A status without its lookup row is refused by the foreign key.
    EXPECT_FALSE(VoltaroDataSource::SetPowerStatusTable(9, 400));
}

TEST_F(VoltaroStoreTest, TheUsbTrackCountsPerRowAndTheHistoryHasTwoEnds) {
    EXPECT_EQ(VoltaroDataSource::GetLastTrackUSBTable(), -1);
    EXPECT_EQ(VoltaroDataSource::GetLastCountTrackUSBTable(), -1);
    EXPECT_FALSE(VoltaroDataSource::SetTrackUSBTable(100, 1, -1, 1));
    EXPECT_EQ(Sql("SELECT count(*) FROM VOLTARO_TRACK_USB"), "0");
    // An unknown row id adds a row whose id the table gives; passing that id updates it.
    EXPECT_TRUE(VoltaroDataSource::SetTrackUSBTable(100, 1, 5, 42));
    const std::string added = Sql("SELECT id FROM VOLTARO_TRACK_USB");
    EXPECT_EQ(added, "1");
    EXPECT_TRUE(VoltaroDataSource::SetTrackUSBTable(160, 4, 5, 1));
    EXPECT_TRUE(VoltaroDataSource::SetTrackUSBTable(170, 2, 6, 1));
    EXPECT_EQ(Sql("SELECT group_concat(id || ':' || id_power_policy || ':' || date || ':' || number_try, ' ') FROM "
                  "VOLTARO_TRACK_USB"),
              "1:5:160:4 2:6:170:2");
    EXPECT_EQ(VoltaroDataSource::GetLastTrackUSBTable(), 170);
    EXPECT_EQ(VoltaroDataSource::GetLastCountTrackUSBTable(), 2);
    // A count the reader cannot read gives 0, the failure value, not -1.
    Sql("INSERT INTO VOLTARO_TRACK_USB (id_power_policy, date, number_try) VALUES (7, 180, NULL)");
    EXPECT_EQ(VoltaroDataSource::GetLastCountTrackUSBTable(), 0);
    EXPECT_EQ(Levels("Unable to Get las count from usb table: "), (std::vector<std::string>{"ERR"}));

    EXPECT_EQ(VoltaroDataSource::GetFirstDatePowerStatus(), -1);
    EXPECT_FALSE(VoltaroDataSource::GetFirstStatusPowerTrack());
    EXPECT_TRUE(VoltaroDataSource::SetPowerStatusTable(4, 500));
    const auto only = VoltaroDataSource::GetFirstStatusPowerTrack();
    ASSERT_TRUE(only);
    EXPECT_EQ(only->date, VoltaroDataSource::GetLastStatusPowerTrack()->date);
    EXPECT_TRUE(VoltaroDataSource::SetPowerStatusTable(3, 200));
    EXPECT_EQ(VoltaroDataSource::GetFirstDatePowerStatus(), 200);
    EXPECT_EQ(VoltaroDataSource::GetFirstStatusPowerTrack()->status, 3);
    EXPECT_EQ(VoltaroDataSource::GetLastStatusPowerTrack()->status, 4);

    EXPECT_EQ(VoltaroDataSource::GetLastRequestPowerStatus(), -1);
    VoltaroDataSource::SetDataTable(1234, "VOLTARO_LAST_REQUEST_TRACK_POWER");
    EXPECT_EQ(VoltaroDataSource::GetLastRequestPowerStatus(), 1234);
}

TEST_F(VoltaroStoreTest, TheProgramCountGivesUpWithItsOwnText) {
    Sql("INSERT INTO VOLTARO_TRACK_FORBIDDEN_PROGRAMS (forbidden_programs, number_try) VALUES ('a.exe', NULL)");
    EXPECT_EQ(VoltaroDataSource::CheckCountForbiddenPrograms("a.exe"), -1);
    EXPECT_EQ(Levels("Unable CheckCountForbiddenPrograms- "), (std::vector<std::string>{"ERR"}));
    EXPECT_TRUE(Messages("Unable CheckCountForbiddenPrograms - ").empty());
}

TEST_F(VoltaroShellTest, TheRetryLoopSleepsLongerEachTimeAndStopsAtFifty) {
    int calls = 0;
    const auto recovered = StoreRetry::Run("fails: %1%", [&] {
        if (++calls < 4) throw soci::soci_error("cannot begin");
        return 42;
    });
    EXPECT_EQ(recovered, 42);
    EXPECT_EQ(root.sleeper->Sleeps(),
              (std::vector<milliseconds>{milliseconds(500), milliseconds(1000), milliseconds(1500)}));
    EXPECT_EQ(Messages("Try [4]: Success").size(), 1u);

    calls = 0;
    const auto never = StoreRetry::Run("fails: %1%", [&]() -> int {
        ++calls;
        throw soci::soci_error("cannot commit");
    });
    EXPECT_FALSE(never);
    EXPECT_EQ(calls, 50);
    milliseconds total{0};
    const auto sleeps = root.sleeper->Sleeps();
    for (std::size_t i = 3; i < sleeps.size(); ++i) total += sleeps[i];
    EXPECT_EQ(total, milliseconds(637500));
    EXPECT_EQ(Levels("fails: cannot commit").back(), "ERR");

    calls = 0;
    EXPECT_FALSE(StoreRetry::Run("fails: %1%", [&]() -> int {
        ++calls;
        throw std::runtime_error("statement failed");
    }));
    EXPECT_EQ(calls, 1);
}

}  // namespace

TEST_F(VoltaroStoreTest, ALongPowerHistoryComesBackWholeInDateOrder) {
    // 5,000 rows, stored with the dates of every seventh row going backwards and two rows sharing
    // a date, which keep their storage order.
    Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
        "INSERT INTO VOLTARO_POWER_STATUS (status, date) "
        "SELECT 1 + i % 4, CASE WHEN i % 7 = 0 THEN 100000 - i WHEN i = 4999 THEN 5000 * 60 ELSE i * 60 END FROM n");
    const auto track = VoltaroDataSource::GetPowerTrack();
    ASSERT_EQ(track.size(), 5000u);
    EXPECT_TRUE(
        std::is_sorted(track.begin(), track.end(), [](const auto& a, const auto& b) { return a.date < b.date; }));
    std::vector<std::int32_t> ids;
    for (const auto& row : track) ids.push_back(row.id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids.back(), 5000);
    const auto tie = std::find_if(track.begin(), track.end(), [](const auto& row) { return row.date == 5000 * 60; });
    ASSERT_NE(tie, track.end());
    EXPECT_EQ(tie->id, 4999);
    EXPECT_EQ(std::next(tie)->id, 5000);
}
