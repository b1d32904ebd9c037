#include "Base/Common/ActionSystem/Schedule.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

namespace {

using namespace Korvel::Common;
using namespace std::chrono;

TEST(ActionRecordsTest, ScheduleFromAParameterSet) {
    Korvel::Testing::TestRoot root;
    ActionParameters parameters;
    parameters.Set<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID, 9);
    Schedule schedule(parameters);
    EXPECT_EQ(schedule.GetActionCode(), 0u);
    EXPECT_EQ(schedule.GetActionId(), 0u);
    EXPECT_EQ(schedule.GetNextExecution().time_since_epoch().count(), 0);
    EXPECT_EQ(schedule.GetExpirationSeconds(), 0);
    EXPECT_EQ(schedule.GetPeriodSeconds(), 0);
    EXPECT_FALSE(schedule.IsSynchronous());
    EXPECT_FALSE(schedule.GetFunction());
    EXPECT_TRUE(schedule.GetText().empty());
    EXPECT_EQ(schedule.GetCreationTime(), time_point_cast<microseconds>(root.clock->Now()));
    EXPECT_EQ(schedule.GetParameters().Get<std::uint32_t>(COMMON_PARAMETER_REQUEST_ID), 9u);
}

TEST(ActionRecordsTest, ScheduleFromAnActionKeepsEveryField) {
    Korvel::Testing::TestRoot root;
    ModuleAction action;
    action.SetActionId(3);
    action.SetActionCode(506);
    action.SetText("t");
    action.SetFunction([] { return ActionResponse(); });
    root.clock->Advance(seconds(10));
    const ActionTimePoint next = time_point_cast<microseconds>(root.clock->Now()) + seconds(60);
    const Schedule schedule(action, next, 30, 600);
    const Schedule copy = schedule;
    EXPECT_EQ(copy.GetActionId(), 3u);
    EXPECT_EQ(copy.GetActionCode(), 506u);
    EXPECT_EQ(copy.GetText(), "t");
    EXPECT_TRUE(copy.GetFunction());
    EXPECT_EQ(copy.GetCreationTime(), action.GetCreationTime());
    EXPECT_EQ(copy.GetNextExecution(), next);
    EXPECT_EQ(copy.GetExpirationSeconds(), 30);
    EXPECT_EQ(copy.GetPeriodSeconds(), 600);
}

TEST(ActionRecordsTest, ResponseTableRows) {
    ActionResponseTable table;
    table.AddCellToLastRow(wxString("Name"));
    EXPECT_EQ(table.CountRows(), 1u);
    EXPECT_EQ(table.CountColomsInRow(0), 1u);
    table.AddNewRow();
    table.AddCellToLastRow(std::uint32_t{1});
    table.AddCellToLastRow(std::string("x"));
    EXPECT_EQ(table.CountColomsInRow(1), 2u);
    EXPECT_THROW(table.CountColomsInRow(2), std::out_of_range);
    EXPECT_THROW(table.GetRow(5), std::out_of_range);
    EXPECT_FALSE(table.HasTitles());
    table.HasTitles(true);
    ActionResponseTable copy;
    copy = table;
    EXPECT_TRUE(copy.HasTitles());
    EXPECT_EQ(copy.CountRows(), 2u);
}

TEST(ActionRecordsTest, ResponseEqualityIgnoresMessageTimeAndTitles) {
    Korvel::Testing::TestRoot root;
    ActionResponse a;
    root.clock->Advance(seconds(5));
    ActionResponse b;
    EXPECT_FALSE(a.GetMessage());
    EXPECT_FALSE(a.GetSuccess());
    a.SetMessage(std::string("Not implemented"));
    b.GetTable().HasTitles(true);
    EXPECT_TRUE(a == b);

    const ActionResponse copy = a;
    EXPECT_EQ(copy.GetCreationTime(), a.GetCreationTime());
    EXPECT_NE(copy.GetCreationTime(), b.GetCreationTime());

    b.GetTable().AddCellToLastRow(std::int32_t{1});
    EXPECT_FALSE(a == b);
    a.GetTable().AddCellToLastRow(std::int32_t{1});
    EXPECT_TRUE(a == b);
    a.GetTable().AddCellToLastRow(AgentConfigurationInfo{});
    b.GetTable().AddCellToLastRow(std::string("x"));
    EXPECT_FALSE(a == b);
    a.SetSuccess(true);
    EXPECT_FALSE(a == copy);
}

}  // namespace
