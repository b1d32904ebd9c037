#include "Modules/METERIX/DataAccess/MeterixDataSource.h"
#include "Tests/Delvar/DelvarTesting.h"
#include "Tests/Tabulo/TabuloTesting.h"

namespace {

using Korvel::Meterix::GetProcesses;
using Korvel::Meterix::GetUsers;
using Korvel::Meterix::ImageInfo;
using Korvel::Meterix::MeterixDataSource;
using Korvel::Meterix::ProcessInfo;
using Korvel::Meterix::UpdateUserProcessInfo;
using Korvel::Meterix::UsageInfo;
using Korvel::Testing::Messages;
using std::chrono::seconds;
using std::chrono::system_clock;

ProcessInfo Program(const std::string& name, const std::string& path) {
    ProcessInfo process;
    process.name = name;
    process.path = path;
    process.productName = name + " product";
    process.manufacturer = name + " maker";
    process.productVersion = "1.0";
    return process;
}

UpdateUserProcessInfo Interval(const std::string& user, std::int64_t start, std::int64_t end,
                               const std::string& title = "window") {
    UpdateUserProcessInfo info;
    info.userName = user;
    info.start = start;
    info.end = end;
    info.title = title;
    info.idleTime = seconds(30);
    return info;
}

system_clock::time_point At(std::int64_t unixSeconds) { return system_clock::time_point(seconds(unixSeconds)); }

class MeterixDataSourceTest : public Korvel::Testing::TabuloFixture {
protected:
    // Usage rows put in directly: (user, process, title, start, end).
    void Usage(int user, int process, const std::string& title, std::int64_t start, std::int64_t end) {
        Sql("INSERT INTO METERIX_USAGE (usag_user_id, usag_process_id, usag_title, durt_start, durt_end, idle_time) "
            "VALUES (" +
            std::to_string(user) + ", " + std::to_string(process) + ", '" + title + "', " + std::to_string(start) +
            ", " + std::to_string(end) + ", 5);");
    }
    void User(int id, const std::string& name) {
        Sql("INSERT INTO METERIX_USER (user_id, user_name) VALUES (" + std::to_string(id) + ", '" + name + "');");
    }
    void Process(int id, const std::string& path) {
        Sql("INSERT INTO METERIX_PROCESS (proc_id, proc_name, proc_path) VALUES (" + std::to_string(id) + ", 'p" +
            std::to_string(id) + "', '" + path + "');");
    }
    std::string Count(const std::string& table) { return Sql("SELECT COUNT(*) FROM " + table + ";"); }

    MeterixDataSource store{factory.database};
};

TEST_F(MeterixDataSourceTest, AnIntervalAddsItsUserAndProgramOnceAndKeepsNamesAsGiven) {
    EXPECT_TRUE(store.UpdateUserProcess(Interval("O'Brien", 100, 160, "Report 'Q1'"), ImageInfo(),
                                        Program("Editor", "/Applications/Editor.app")));
    EXPECT_EQ(Count("METERIX_USER"), "1");
    EXPECT_EQ(Count("METERIX_PROCESS"), "1");
    EXPECT_EQ(
        Sql("SELECT usag_user_id, usag_process_id, usag_title, durt_start, durt_end, idle_time FROM METERIX_USAGE;"),
        "1|1|Report 'Q1'|100|160|30");

    EXPECT_TRUE(store.UpdateUserProcess(Interval("O'Brien", 200, 260), ImageInfo(),
                                        Program("Editor", "/Applications/Editor.app")));
    EXPECT_TRUE(
        store.UpdateUserProcess(Interval("Zoë", 300, 360), ImageInfo(), Program("Editor", "/Applications/Editor.app")));
    EXPECT_EQ(Count("METERIX_PROCESS"), "1");
    EXPECT_EQ(Sql("SELECT user_id || ':' || user_name FROM METERIX_USER ORDER BY user_id;"), "1:O'Brien\n2:Zoë");
    EXPECT_EQ(Sql("SELECT usag_user_id || '/' || usag_process_id FROM METERIX_USAGE ORDER BY usag_id;"),
              "1/1\n1/1\n2/1");
    EXPECT_EQ(GetUsers(), (std::map<std::string, std::uint64_t>{{"O'Brien", 1}, {"Zoë", 2}}));
    EXPECT_EQ(GetProcesses(), (std::map<std::filesystem::path, std::uint64_t>{{"/Applications/Editor.app", 1}}));
}

TEST_F(MeterixDataSourceTest, KnownUsersAndProgramsComeFromTheTablesOnTheFirstInterval) {
    User(7, "ana");
    Process(9, "/bin/tool");
    EXPECT_TRUE(store.UpdateUserProcess(Interval("ana", 1, 2), ImageInfo(), Program("tool", "/bin/tool")));
    EXPECT_EQ(Count("METERIX_USER"), "1");
    EXPECT_EQ(Count("METERIX_PROCESS"), "1");
    EXPECT_EQ(Sql("SELECT usag_user_id || '/' || usag_process_id FROM METERIX_USAGE;"), "7/9");
}

TEST_F(MeterixDataSourceTest, AProgramsFiveTextsLandInTheirOwnColumns) {
    ProcessInfo process;
    process.name = "N";
    process.path = "/P";
    process.productName = "PN";
    process.manufacturer = "M";
    process.productVersion = "V";
    EXPECT_EQ(store.InsertProcess(process), 1u);
    EXPECT_EQ(Sql("SELECT proc_name, proc_path, proc_manufacturer, proc_product_name, proc_product_version "
                  "FROM METERIX_PROCESS;"),
              "N|/P|M|PN|V");
    Usage(4, 1, "t", 10, 20);
    const auto active = store.GetActiveProcess(4);
    ASSERT_EQ(active.size(), 1u);
    process.id = 1;
    EXPECT_EQ(active[0], process);
    EXPECT_TRUE(store.GetActiveProcess(5).empty());
    EXPECT_EQ(Logged("Error info process"), 1u);
}

TEST_F(MeterixDataSourceTest, WithoutTheUserTableNoUsageIsStored) {
    Sql("DROP TABLE METERIX_USER;");
    EXPECT_FALSE(store.UpdateUserProcess(Interval("ana", 1, 2), ImageInfo(), Program("tool", "/bin/tool")));
    EXPECT_EQ(Logged("The user and path was not identified"), 1u);
    EXPECT_EQ(Logged("User ana could not be inserted in database METERIX_USER. Error: "), 1u);
    EXPECT_EQ(Count("METERIX_USAGE"), "0");
}

TEST_F(MeterixDataSourceTest, TheFirstUsageIsTheEarliestRowOrANewRecord) {
    const UsageInfo none = store.GetFirstUsage();
    EXPECT_EQ(none, UsageInfo());
    EXPECT_EQ(none.idleTime, seconds(86400));
    EXPECT_EQ(none.start, system_clock::time_point());

    Usage(3, 5, "late", 500, 600);
    Usage(2, 8, "early", 100, 4000000000LL);
    const auto first = store.GetFirstUsage();
    EXPECT_EQ(first.usageId, 2);
    EXPECT_EQ(first.processId, 8);
    EXPECT_EQ(first.userId, 2);
    EXPECT_EQ(first.title, "early");
    EXPECT_EQ(first.start, At(100));
    EXPECT_EQ(first.end, At(4000000000LL));
    EXPECT_EQ(first.idleTime, seconds(5));
}

TEST_F(MeterixDataSourceTest, ReadsFilterByTimeUserAndProgram) {
    User(1, "ana");
    User(2, "bob");
    User(3, "eve");
    Usage(2, 1, "b1", 100, 150);
    Usage(1, 1, "a1", 110, 190);
    Usage(2, 2, "b2", 120, 130);
    Usage(3, 1, "e1", 90, 150);   // starts before the range
    Usage(3, 1, "e2", 120, 200);  // ends at the range's end
    const auto users = store.GetActiveUsers(100, 200);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].sessionId, 1);
    EXPECT_EQ(users[0].userName, "ana");
    EXPECT_EQ(users[1].sessionId, 2);
    EXPECT_EQ(users[1].userName, "bob");
    EXPECT_TRUE(store.GetActiveUsers(1000, 2000).empty());
    EXPECT_EQ(Logged("Not found users active"), 1u);

    // Time points are bound as whole seconds: 99.9 s truncates to 99 and takes the row of 100.
    const auto usage = store.GetUsage(At(99) + std::chrono::milliseconds(900), At(121), 2, 1);
    ASSERT_EQ(usage.size(), 1u);
    EXPECT_EQ(usage[0].title, "b1");
    EXPECT_TRUE(store.GetUsage(At(101), At(121), 2, 1).empty());

    EXPECT_EQ(store.GetMonitoredPeriodDay(100, 200), 1);
    EXPECT_EQ(store.GetMonitoredPeriodDay(1000, 2000), 0);
    EXPECT_EQ(Logged("query did not generate information"), 1u);
}

TEST_F(MeterixDataSourceTest, NamedValuesAreSetOnceAndUpdatedEverywhere) {
    EXPECT_EQ(MeterixDataSource::GetMeterixData("absent"), "");
    EXPECT_TRUE(MeterixDataSource::SetMeterixData("k", "first"));
    EXPECT_TRUE(MeterixDataSource::SetMeterixData("k", "it's second"));
    EXPECT_EQ(Sql("SELECT COUNT(*), value FROM METERIX_DATA WHERE name='k';"), "1|it's second");
    EXPECT_EQ(MeterixDataSource::GetMeterixData("k"), "it's second");

    Sql("INSERT INTO METERIX_DATA (name, value) VALUES ('k', 'duplicate');");
    EXPECT_TRUE(MeterixDataSource::SetMeterixData("k", "third"));
    EXPECT_EQ(Sql("SELECT value FROM METERIX_DATA WHERE name='k';"), "third\nthird");

    EXPECT_TRUE(MeterixDataSource::DeleteMeterixData("k"));
    EXPECT_EQ(Count("METERIX_DATA"), "0");
    EXPECT_EQ(Logged("DELETE METERIX_DATA value(k)"), 1u);
    EXPECT_TRUE(MeterixDataSource::DeleteMeterixData("k"));
}

TEST_F(MeterixDataSourceTest, TimesAreClippedAndRowsDeletedStrictlyBeforeTheLimit) {
    Usage(1, 1, "a", 10, 100);
    Usage(1, 2, "b", 20, 200);
    Usage(1, 3, "c", 30, 300);
    EXPECT_TRUE(MeterixDataSource::UpdateEndTimeUsage(1000));
    EXPECT_EQ(Sql("SELECT group_concat(durt_end) FROM METERIX_USAGE;"), "100,200,300");
    EXPECT_TRUE(MeterixDataSource::UpdateEndTimeUsage(250));
    EXPECT_EQ(Sql("SELECT group_concat(durt_end) FROM METERIX_USAGE;"), "100,200,250");

    EXPECT_TRUE(MeterixDataSource::UpdateStartTimeUsage(1, 5));
    EXPECT_EQ(Sql("SELECT durt_start FROM METERIX_USAGE WHERE usag_id=1;"), "5");

    EXPECT_TRUE(MeterixDataSource::DeleteTimeUsage(200));
    EXPECT_EQ(Sql("SELECT group_concat(usag_title) FROM METERIX_USAGE;"), "b,c");
    EXPECT_EQ(Logged("Delete METERIX_USAGE until 200"), 1u);

    Process(2, "/b");
    Process(3, "/c");
    Process(4, "/d");
    EXPECT_TRUE(MeterixDataSource::DeleteProcessUsage(250));
    EXPECT_EQ(Sql("SELECT group_concat(proc_id) FROM METERIX_PROCESS;"), "3,4");
    EXPECT_EQ(Count("METERIX_USAGE"), "2");
    EXPECT_EQ(Logged("Delete METERIX_PROCESS until 250"), 1u);
}

// Each operation over a dropped table answers its failure value with its own message.
TEST_F(MeterixDataSourceTest, FailingStatementsGiveEachOperationsMessageAndFailureValue) {
    Sql("DROP TABLE METERIX_USAGE; DROP TABLE METERIX_DATA; DROP TABLE METERIX_PROCESS; DROP TABLE METERIX_USER;");
    EXPECT_TRUE(GetUsers().empty());
    EXPECT_TRUE(GetProcesses().empty());
    EXPECT_EQ(store.InsertProcess(Program("x", "/x")), 0u);
    EXPECT_TRUE(store.GetActiveUsers(0, 10).empty());
    EXPECT_TRUE(store.GetActiveProcess(1).empty());
    EXPECT_EQ(store.GetFirstUsage(), UsageInfo());
    EXPECT_TRUE(store.GetUsage(At(0), At(10), 1, 1).empty());
    EXPECT_EQ(store.GetMonitoredPeriodDay(0, 10), 0);
    EXPECT_EQ(MeterixDataSource::GetMeterixData("n"), "");
    EXPECT_FALSE(MeterixDataSource::SetMeterixData("n", "v"));
    EXPECT_FALSE(MeterixDataSource::UpdateStartTimeUsage(1, 7));
    EXPECT_FALSE(MeterixDataSource::UpdateEndTimeUsage(8));
    EXPECT_FALSE(MeterixDataSource::DeleteTimeUsage(9));
    EXPECT_FALSE(MeterixDataSource::DeleteProcessUsage(9));
    EXPECT_FALSE(MeterixDataSource::DeleteMeterixData("n"));

    const struct {
        const char* message;
        const char* level;
    } expected[] = {
        {"Error getting users: ", "ERR"},
        {"Unable GetProcesses: ", "ERR"},
        {"Process x could not be inserted in database METERIX_PROCESS. Error: ", "WRN"},
        {"Error query users metrix: ", "ERR"},
        {"Error query active process: ", "ERR"},
        {"Error getting first usage. ", "ERR"},
        {"Error getting software usage. ", "ERR"},
        {"Error getting Period day. ", "ERR"},
        {"Error getting variable n. ", "ERR"},
        {"unable set MeterixData variable(n) - ", "ERR"},
        {"unable update startTime METERIXUSAGE time - 7 - ", "ERR"},
        {"unable update endTime METERIXUSAGE time - 8  - ", "ERR"},
        {"unable delete METERIXUSAGE in time range until 9 - ", "ERR"},
        {"unable delete METERIX_PROCESS in time range until 9 - ", "ERR"},
        {"unable delete MeterixData value(n) - ", "ERR"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.message);
        const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), e.message);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, e.level);
        EXPECT_NE(lines[0].message.find("no such table"), std::string::npos) << lines[0].message;
    }
}

}  // namespace
