#include "Base/Common/DataAccess/AgentData.h"
#include "Base/Common/Entities/Configuration/ScheduleInfo.h"
#include "Base/Common/ModuleSystem/ActionPerformerBase.h"
#include "Tests/CoreDataAccess/CoreDataBaseFactory.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/MockActionSystem.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using namespace Korvel::Common;
using Korvel::Testing::CoreDataBaseFactory;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::MockActionSystem;
using Korvel::Testing::Sqlite3;
using Korvel::Testing::TestRoot;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::_;
using testing::Return;
using testing::SaveArg;
using testing::StrictMock;

constexpr unsigned INVENTORY = 1036;
constexpr const char* KEY = "TABULO_ACTIONCODE_1036";

class Performer : public ActionPerformerBase {
public:
    explicit Performer(std::weak_ptr<ModuleDependencies> dependencies)
        : ActionPerformerBase(
              TABULO,
              [this](unsigned code, const ActionParameters& p) {
                  return ActionPerformerBase::GetAction(code, p, _map);
              },
              std::move(dependencies)) {
        _map[INVENTORY] = [](ActionParameters&) { return ActionResponse(); };
    }

private:
    ActionMap _map;
};

class PeriodicActionsTest : public testing::Test {
protected:
    PeriodicActionsTest()
        : factory(root),
          dependencies(std::make_shared<ModuleDependencies>(
              actionSystem, AgentConfigurationInfo(), factory.database, std::weak_ptr<ICommunicationSystem>(),
              std::weak_ptr<IModule>(), std::weak_ptr<IIdentificationSystem>(), SERVICE_MODE)),
          performer(dependencies),
          data(factory.database, "DATA") {}

    std::string Stored(const std::string& key = KEY) {
        return Sqlite3(factory.v2.path, "SELECT value FROM DATA WHERE name='" + key + "';");
    }
    milliseconds SleptInAll() const {
        const auto sleeps = root.sleeper->Sleeps();
        return std::accumulate(sleeps.begin(), sleeps.end(), milliseconds(0));
    }
    ActionTimePoint Now() const { return std::chrono::time_point_cast<std::chrono::microseconds>(root.clock->Now()); }

    TestRoot root;
    CoreDataBaseFactory factory;
    std::shared_ptr<StrictMock<MockActionSystem>> actionSystem = std::make_shared<StrictMock<MockActionSystem>>();
    std::shared_ptr<ModuleDependencies> dependencies;
    Performer performer;
    AgentData data;
};

TEST_F(PeriodicActionsTest, CreatingTwiceAddsOneScheduleAndStoresItsId) {
    Schedule added;
    EXPECT_CALL(*actionSystem, AddScheduledAction(_)).WillOnce(testing::DoAll(SaveArg<0>(&added), Return(17)));
    performer.CreatePeriodicAction(INVENTORY, data, seconds(3600), seconds(60));
    performer.CreatePeriodicAction(INVENTORY, data, seconds(3600), seconds(60));
    EXPECT_EQ(added.GetActionCode(), INVENTORY);
    EXPECT_EQ(added.GetNextExecution(), Now() + seconds(60));
    EXPECT_EQ(added.GetPeriodSeconds(), 3600);
    EXPECT_EQ(added.GetExpirationSeconds(), 0);
    EXPECT_TRUE(added.GetFunction());
    EXPECT_EQ(Stored(), "17");
    EXPECT_EQ(FindLogLines(root.LogFile(), "TABULO_ACTIONCODE_1036 = SchedulerId = 17 was created successfully").size(),
              1u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Action TABULO_ACTIONCODE_1036 already created").size(), 1u);
    EXPECT_EQ(performer.CreatePeriodicAction("", added, data), 0u);
}

TEST_F(PeriodicActionsTest, TwoFailuresThenSuccessAtAttemptTwo) {
    EXPECT_CALL(*actionSystem, AddScheduledAction(_))
        .WillOnce(testing::Throw(std::runtime_error("busy")))
        .WillOnce(testing::Throw(std::runtime_error("busy")))
        .WillOnce(Return(5));
    performer.CreatePeriodicAction(INVENTORY, data, seconds(60), seconds(0));
    EXPECT_EQ(root.sleeper->Sleeps(), (std::vector<milliseconds>{milliseconds(0), milliseconds(333)}));
    EXPECT_EQ(FindLogLines(root.LogFile(), "Try [2]: Success").size(), 1u);
    EXPECT_EQ(Stored(), "5");
}

TEST_F(PeriodicActionsTest, AlwaysFailingGivesUpAfter21Attempts) {
    EXPECT_CALL(*actionSystem, AddScheduledAction(_))
        .Times(21)
        .WillRepeatedly(testing::Throw(std::runtime_error("locked")));
    EXPECT_THROW(performer.CreatePeriodicAction(INVENTORY, data, seconds(60), seconds(0)), std::runtime_error);
    EXPECT_EQ(root.sleeper->Sleeps().size(), 21u);
    EXPECT_EQ(SleptInAll(), milliseconds(69930));
    EXPECT_EQ(FindLogLines(root.LogFile(), "Unable to create scheduler action: locked")[0].level, "ERR");
    EXPECT_EQ(Stored(), "");
}

TEST_F(PeriodicActionsTest, ARefusedScheduleIsNotStoredSoTheNextStartTriesAgain) {
    EXPECT_CALL(*actionSystem, AddScheduledAction(_)).WillOnce(Return(0)).WillOnce(Return(8));
    performer.CreatePeriodicAction(INVENTORY, data, seconds(60), seconds(0));
    EXPECT_EQ(Stored(), "");
    EXPECT_EQ(FindLogLines(root.LogFile(), "refused by the action system")[0].level, "ERR");
    performer.CreatePeriodicAction(INVENTORY, data, seconds(60), seconds(0));
    EXPECT_EQ(Stored(), "8");
}

TEST_F(PeriodicActionsTest, ScheduleInfoFormUsesStartTimeAndPeriod) {
    ScheduleInfo info;
    info.period = seconds(86400);
    info.startTime = std::chrono::sys_seconds(seconds(1700000000));
    Schedule added;
    EXPECT_CALL(*actionSystem, AddScheduledAction(_)).WillOnce(testing::DoAll(SaveArg<0>(&added), Return(3)));
    performer.CreatePeriodicAction(INVENTORY, info, data);
    performer.CreatePeriodicAction(INVENTORY, info, data);
    EXPECT_EQ(added.GetNextExecution().time_since_epoch(), seconds(1700000000));
    EXPECT_EQ(added.GetPeriodSeconds(), 86400);
    EXPECT_EQ(
        FindLogLines(root.LogFile(), "Unable to create requested action TABULO_ACTIONCODE_1036, it was already created")
            .size(),
        1u);
}

TEST_F(PeriodicActionsTest, ReplaceWithAPeriodDeletesTheStoredOneAndAddsItAnew) {
    EXPECT_CALL(*actionSystem, AddScheduledAction(_)).WillOnce(Return(4)).WillOnce(Return(9));
    performer.ReplacePeriodicAction(INVENTORY, data, seconds(180), seconds(10));
    EXPECT_EQ(Stored(), "4");
    EXPECT_FALSE(FindLogLines(root.LogFile(), "TABULO_ACTIONCODE_1036 doesn't exist in DB").empty());
    EXPECT_CALL(*actionSystem, DeleteScheduledAction(4u)).WillOnce(Return(true));
    performer.ReplacePeriodicAction(INVENTORY, data, seconds(180), seconds(10));
    EXPECT_EQ(Stored(), "9");
    EXPECT_FALSE(FindLogLines(root.LogFile(), "TABULO_ACTIONCODE_1036 = 4 deleted").empty());
}

TEST_F(PeriodicActionsTest, ReplaceWithoutScheduleInfoChangesNothing) {
    ASSERT_TRUE(data.SetInt64(KEY, 12));
    performer.ReplacePeriodicAction(INVENTORY, data, nullptr);
    EXPECT_EQ(Stored(), "12");
    EXPECT_FALSE(FindLogLines(root.LogFile(), "Cannot create TABULO_ACTIONCODE_1036, scheduleInfo is null").empty());
}

TEST_F(PeriodicActionsTest, ReplaceWithScheduleInfoDeletesThenCreates) {
    ASSERT_TRUE(data.SetInt64(KEY, 12));
    ScheduleInfo info;
    info.period = seconds(600);
    EXPECT_CALL(*actionSystem, DeleteScheduledAction(12u)).WillOnce(Return(true));
    EXPECT_CALL(*actionSystem, AddScheduledAction(_)).WillOnce(Return(13));
    performer.ReplacePeriodicAction(INVENTORY, data, &info);
    EXPECT_EQ(Stored(), "13");
}

TEST_F(PeriodicActionsTest, DeleteActionRemovesScheduleAndKey) {
    performer.DeleteAction(INVENTORY, data);
    ASSERT_TRUE(data.SetInt64(KEY, 21));
    EXPECT_CALL(*actionSystem, DeleteScheduledAction(21u)).WillOnce(Return(true));
    performer.DeleteAction(INVENTORY, data);
    EXPECT_EQ(Stored(), "");
    EXPECT_EQ(Sqlite3(factory.v2.path, "SELECT count(*) FROM DATA;"), "0");
}

TEST_F(PeriodicActionsTest, VanishedActionSystem) {
    ASSERT_TRUE(data.SetInt64(KEY, 21));
    actionSystem.reset();
    EXPECT_THROW(performer.DeleteAction(INVENTORY, data), std::bad_weak_ptr);
    ScheduleInfo info;
    EXPECT_THROW(performer.ReplacePeriodicAction(INVENTORY, data, &info), std::bad_weak_ptr);
    EXPECT_TRUE(root.sleeper->Sleeps().empty());
    EXPECT_EQ(Stored(), "21");
    // In the creating form a vanished action system is a failed attempt, retried.
    ASSERT_TRUE(data.DeleteRegistry(KEY));
    EXPECT_THROW(performer.CreatePeriodicAction(INVENTORY, data, seconds(1), seconds(1)), std::bad_weak_ptr);
    EXPECT_EQ(root.sleeper->Sleeps().size(), 21u);
}

}  // namespace
