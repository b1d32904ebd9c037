#include "Base/Common/Util/StringConverter.h"
#include "CORE/ActionSystem/DataSource.h"
#include "Tests/CoreActionSystem/ActionSystemTesting.h"
#include "Tests/CoreActionSystem/ScheduleStoreTesting.h"
#include "Tests/Support/LogLines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Korvel::Common::ActionTimePoint;
using Korvel::Common::Schedule;
using Korvel::Common::Conversions::FloatConversionErrors;
using Korvel::Common::Conversions::StringConverter;
using Korvel::CORE::DataSource;
using Korvel::Testing::At;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::MakeSchedule;
using Korvel::Testing::OpenAgentDataBase;
using Korvel::Testing::TestRoot;
using testing::HasSubstr;
using namespace std::chrono_literals;

class DataSourceTest : public testing::Test {
protected:
    void SetUp() override { Korvel::Testing::LogAtLevel(4); }

    Schedule* Find(std::vector<Schedule>& schedules, std::uint32_t id) {
        for (auto& s : schedules)
            if (s.GetActionId() == id) return &s;
        return nullptr;
    }

    TestRoot root;
    OpenAgentDataBase db{root};
};

TEST_F(DataSourceTest, TablesHaveTheStoredLayout) {
    DataSource store(db.database);
    const auto schedules = db.Sql(".schema ACTION_SYSTEM_SCHEDULES");
    for (const char* column :
         {"id", "action_code", "creation_time", "next_execution", "expiration_seconds", "period_seconds"})
        EXPECT_THAT(schedules, testing::ContainsRegex(std::string(column) + " +INTEGER +NOT NULL")) << column;
    EXPECT_THAT(schedules, testing::ContainsRegex("CONSTRAINT PK_ACTION_SYSTEM_SCHEDULES_id PRIMARY KEY \\( *id *\\)"));
    const auto parameters = db.Sql(".schema ACTION_SYSTEM_SCHEDULES_PARAMETERS");
    EXPECT_THAT(parameters, testing::ContainsRegex("name +TEXT +NOT NULL"));
    EXPECT_THAT(parameters, testing::ContainsRegex("string_value +TEXT +NOT NULL"));
    EXPECT_THAT(parameters, HasSubstr("PK_ACTION_SYSTEM_SCHEDULES_PARAMETERS_id"));
    EXPECT_THAT(parameters,
                testing::ContainsRegex("FOREIGN KEY *\\( *schedule_fk *\\) *REFERENCES +ACTION_SYSTEM_SCHEDULES"));
}

TEST_F(DataSourceTest, SavedScheduleComesBackWithWholeSeconds) {
    DataSource store(db.database);
    auto schedule = MakeSchedule(7, At(10, 0, 0, 750000), 60, 300, 4242);
    schedule.SetCreationTime(At(9, 59, 59, 999999));
    schedule.GetParameters().Set<bool>("a", true);
    schedule.GetParameters().Set<float>("b", 3.5f);
    ASSERT_TRUE(store.SaveSchedule(schedule));

    const std::string next =
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(At(10, 0, 0).time_since_epoch()).count());
    const std::string created =
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(At(9, 59, 59).time_since_epoch()).count());
    EXPECT_EQ(db.Sql("SELECT * FROM ACTION_SYSTEM_SCHEDULES"), "7|4242|" + created + "|" + next + "|60|300");
    EXPECT_EQ(
        db.Sql("SELECT name, type, string_value, schedule_fk FROM ACTION_SYSTEM_SCHEDULES_PARAMETERS ORDER BY name"),
        "a|0|1|7\nb|5|3.500000|7");

    const auto loaded = store.LoadSchedules();
    ASSERT_EQ(loaded.size(), 1u);
    const auto& back = loaded[0];
    EXPECT_EQ(back.GetActionId(), 7u);
    EXPECT_EQ(back.GetActionCode(), 4242u);
    EXPECT_EQ(back.GetNextExecution(), At(10, 0, 0));
    EXPECT_EQ(back.GetCreationTime(), At(9, 59, 59));
    EXPECT_EQ(back.GetExpirationSeconds(), 60);
    EXPECT_EQ(back.GetPeriodSeconds(), 300);
    EXPECT_FALSE(back.IsSynchronous());
    EXPECT_FALSE(back.GetFunction());
    auto parameters = back.GetParameters();
    EXPECT_EQ(parameters.Size(), 2u);
    EXPECT_EQ(parameters.Get<bool>("a"), true);
    EXPECT_EQ(parameters.Get<float>("b"), 3.5f);
}

TEST_F(DataSourceTest, EveryKindIsStoredAsTextAndReadBack) {
    DataSource store(db.database);
    auto schedule = MakeSchedule(1, At(10, 0, 0));
    auto& p = schedule.GetParameters();
    p.Set<std::uint32_t>("u32", 4294967295u);
    p.Set<std::uint64_t>("u64", 18446744073709551615ull);
    p.Set<std::int32_t>("i32", -2147483647 - 1);
    p.Set<std::int64_t>("i64", std::numeric_limits<std::int64_t>::min());
    p.Set<double>("small", 1e-7);
    p.Set<float>("big", 1e30f);
    p.Set<wxString>("text", wxString::FromUTF8("Grüße | 'x'"));
    p.Set<Korvel::Common::ActionTimePoint>("when", At(1, 2, 3));
    p.Set<std::string>("bytes", std::string("\x01\x02", 2));
    ASSERT_TRUE(store.SaveSchedule(schedule));

    EXPECT_EQ(db.Sql("SELECT type, string_value FROM ACTION_SYSTEM_SCHEDULES_PARAMETERS WHERE name = 'when'"),
              "10|Invalid value or serialization not supported");
    EXPECT_EQ(db.Sql("SELECT type FROM ACTION_SYSTEM_SCHEDULES_PARAMETERS WHERE name = 'bytes'"), "9");
    EXPECT_EQ(db.Sql("SELECT string_value FROM ACTION_SYSTEM_SCHEDULES_PARAMETERS WHERE name = 'small'"), "0.000000");
    EXPECT_EQ(db.Sql("SELECT string_value FROM ACTION_SYSTEM_SCHEDULES_PARAMETERS WHERE name = 'big'"),
              "1000000015047466219876688855040.000000");

    auto loaded = store.LoadSchedules();
    ASSERT_EQ(loaded.size(), 1u);
    auto& back = loaded[0].GetParameters();
    EXPECT_EQ(back.Size(), 7u);
    EXPECT_EQ(back.Get<std::uint32_t>("u32"), 4294967295u);
    EXPECT_EQ(back.Get<std::uint64_t>("u64"), 18446744073709551615ull);
    EXPECT_EQ(back.Get<std::int32_t>("i32"), -2147483647 - 1);
    EXPECT_EQ(back.Get<std::int64_t>("i64"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(back.Get<double>("small"), 0.0);
    EXPECT_EQ(back.Get<float>("big"), 1e30f);
    EXPECT_EQ(back.Get<wxString>("text"), wxString::FromUTF8("Grüße | 'x'"));
    EXPECT_FALSE(back.Exist("when"));
    EXPECT_FALSE(back.Exist("bytes"));
}

TEST_F(DataSourceTest, EachScheduleGetsItsOwnParametersAndDeletesAreScoped) {
    DataSource store(db.database);
    EXPECT_TRUE(store.LoadSchedules().empty());
    auto first = MakeSchedule(1, At(10, 0, 0));
    first.GetParameters().Set<std::int32_t>("n", 1);
    auto second = MakeSchedule(2, At(11, 0, 0));
    second.GetParameters().Set<std::int32_t>("n", 2);
    auto third = MakeSchedule(3, At(12, 0, 0));
    for (const auto* s : {&second, &first, &third}) ASSERT_TRUE(store.SaveSchedule(*s));

    auto loaded = store.LoadSchedules();
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(Find(loaded, 1)->GetParameters().GetMap().size(), 1u);
    EXPECT_EQ(Find(loaded, 1)->GetParameters().Get<std::int32_t>("n"), 1);
    EXPECT_EQ(Find(loaded, 2)->GetParameters().Get<std::int32_t>("n"), 2);
    EXPECT_EQ(Find(loaded, 3)->GetParameters().Size(), 0u);

    EXPECT_TRUE(store.DeleteScheduleByActionId(9));
    EXPECT_EQ(store.LoadSchedules().size(), 3u);
    EXPECT_TRUE(store.DeleteScheduleByActionId(2));
    EXPECT_EQ(db.Sql("SELECT count(*) FROM ACTION_SYSTEM_SCHEDULES_PARAMETERS WHERE schedule_fk = 2"), "0");
    EXPECT_EQ(store.LoadSchedules().size(), 2u);
    EXPECT_TRUE(store.DeleteSchedules());
    EXPECT_EQ(db.Sql("SELECT count(*) FROM ACTION_SYSTEM_SCHEDULES") +
                  db.Sql("SELECT count(*) FROM ACTION_SYSTEM_SCHEDULES_PARAMETERS"),
              "00");
}

TEST_F(DataSourceTest, SavingAReArmedCopyReplacesTheRowAndKeepsTheParameters) {
    DataSource store(db.database);
    auto schedule = MakeSchedule(5, At(10, 0, 0), 0, 60);
    schedule.GetParameters().Set<std::int32_t>("n", 1);
    ASSERT_TRUE(store.SaveSchedule(schedule));
    schedule.SetNextExecution(At(10, 1, 0));
    ASSERT_TRUE(store.SaveSchedule(schedule));
    EXPECT_EQ(db.Sql("SELECT count(*) FROM ACTION_SYSTEM_SCHEDULES"), "1");
    EXPECT_EQ(db.Sql("SELECT count(*) FROM ACTION_SYSTEM_SCHEDULES_PARAMETERS"), "1");
    EXPECT_EQ(db.Sql("PRAGMA foreign_key_check"), "");
    const auto loaded = store.LoadSchedules();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].GetNextExecution(), At(10, 1, 0));
}

TEST_F(DataSourceTest, DamagedStoredValuesAreLeftOutAndTheRestLoads) {
    // Tables of an older layout that allowed NULL cells.
    db.Sql(
        "CREATE TABLE ACTION_SYSTEM_SCHEDULES (id INTEGER, action_code INTEGER, creation_time INTEGER, "
        "next_execution INTEGER, expiration_seconds INTEGER, period_seconds INTEGER, PRIMARY KEY (id));"
        "CREATE TABLE ACTION_SYSTEM_SCHEDULES_PARAMETERS (id INTEGER PRIMARY KEY, name TEXT, type INTEGER, "
        "string_value TEXT, schedule_fk INTEGER);"
        "INSERT INTO ACTION_SYSTEM_SCHEDULES VALUES (1, 10, 0, 100, 0, 0), (2, 20, 0, NULL, 0, 0), "
        "(3, 30, 0, 300, 0, 'x');"
        "INSERT INTO ACTION_SYSTEM_SCHEDULES_PARAMETERS (name, type, string_value, schedule_fk) VALUES "
        "('flag', 0, 'true', 1), ('kind', 12, '5', 1), ('wide', 263, 'text', 1), ('n', 3, '-4', 1), "
        "('gone', 3, NULL, 1), ('m', 3, '8', 3);");
    DataSource store(db.database);
    auto loaded = store.LoadSchedules();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].GetActionId(), 1u);
    auto& p = loaded[0].GetParameters();
    EXPECT_EQ(p.Size(), 1u);
    EXPECT_EQ(p.Get<std::int32_t>("n"), -4);
    EXPECT_EQ(loaded[1].GetActionId(), 3u);
    EXPECT_EQ(loaded[1].GetPeriodSeconds(), 0);  // a non-numeric integer cell reads as 0
    EXPECT_EQ(loaded[1].GetParameters().Get<std::int32_t>("m"), 8);

    const auto flag = FindLogLines(root.LogFile(), "Failed to parse boolean parameter 'true'. Error: InvalidFormat");
    ASSERT_EQ(flag.size(), 1u);
    EXPECT_EQ(flag[0].level, "ERR");
    EXPECT_EQ(FindLogLines(root.LogFile(), "Skipping a stored schedule with an invalid cell (id 2)").size(), 1u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Skipping a stored parameter with an invalid cell (schedule 1)").size(), 1u);
}

TEST_F(DataSourceTest, ANewStoreOverExistingTablesKeepsTheirRows) {
    {
        DataSource store(db.database);
        ASSERT_TRUE(store.SaveSchedule(MakeSchedule(4, At(10, 0, 0))));
    }
    DataSource again(db.database);
    EXPECT_EQ(again.LoadSchedules().size(), 1u);
}

TEST_F(DataSourceTest, AGoneDatabaseRaisesBadWeakPointer) {
    std::weak_ptr<Korvel::Common::IDataBase> gone;
    EXPECT_THROW(DataSource store(gone), std::bad_weak_ptr);
}

TEST(ParseFloatTest, TableOfCases) {
    struct Case {
        std::string text;
        std::optional<double> asDouble;
        FloatConversionErrors doubleError;
        std::optional<float> asFloat;
        FloatConversionErrors floatError;
    };
    using E = FloatConversionErrors;
    const std::vector<Case> cases{
        {"0x10", 16.0, E::None, 16.0f, E::None},
        {" 2.5\t", 2.5, E::None, 2.5f, E::None},
        {"-1e-3", -1e-3, E::None, -1e-3f, E::None},
        {"nan", std::nullopt, E::InfiniteOrNaN, std::nullopt, E::InfiniteOrNaN},
        {"-inf", std::nullopt, E::InfiniteOrNaN, std::nullopt, E::InfiniteOrNaN},
        {"1e999999", std::nullopt, E::InvalidFormat, std::nullopt, E::InvalidFormat},
        {"1e300", 1e300, E::None, std::nullopt, E::OutOfRange},
        {"-1e300", -1e300, E::None, std::nullopt, E::OutOfRange},
        {"1.5x", std::nullopt, E::ExtraCharacters, std::nullopt, E::ExtraCharacters},
        {"", std::nullopt, E::InvalidFormat, std::nullopt, E::InvalidFormat},
        {"abc", std::nullopt, E::InvalidFormat, std::nullopt, E::InvalidFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = StringConverter::ParseFloat<double>(c.text);
        if (c.asDouble) {
            ASSERT_TRUE(d.has_value());
            EXPECT_DOUBLE_EQ(*d, *c.asDouble);
        } else {
            ASSERT_FALSE(d.has_value());
            EXPECT_EQ(d.error(), c.doubleError);
        }
        const auto f = StringConverter::ParseFloat<float>(c.text);
        if (c.asFloat) {
            ASSERT_TRUE(f.has_value());
            EXPECT_FLOAT_EQ(*f, *c.asFloat);
        } else {
            ASSERT_FALSE(f.has_value());
            EXPECT_EQ(f.error(), c.floatError);
        }
    }
}

}  // namespace
