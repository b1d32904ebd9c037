#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Tests/DataTables/DataTablesFixture.h"

#include <gmock/gmock.h>

namespace {

using Korvel::Common::V2::DataBase;
using testing::Contains;
using testing::HasSubstr;
using testing::IsEmpty;

// The core's tables as the core creates them.
constexpr const char* kCoreTables =
    "CREATE TABLE CONFIGURATION_MANAGER (id INTEGER NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL,"
    " CONSTRAINT PK_CONFIGURATION_MANAGER_id PRIMARY KEY (id), CONSTRAINT UK_CONFIGURATION_MANAGER_name UNIQUE (name));"
    "CREATE TABLE DATA (id INTEGER NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL,"
    " CONSTRAINT PK_DATA_id PRIMARY KEY (id), CONSTRAINT UK_DATA_name UNIQUE (name));"
    "CREATE TABLE ACTION_SYSTEM_SCHEDULES (id INTEGER NOT NULL, action_code INTEGER NOT NULL,"
    " creation_time INTEGER NOT NULL, next_execution INTEGER NOT NULL, expiration_seconds INTEGER NOT NULL,"
    " period_seconds INTEGER NOT NULL, CONSTRAINT PK_ACTION_SYSTEM_SCHEDULES_id PRIMARY KEY (id));"
    "CREATE TABLE ACTION_SYSTEM_SCHEDULES_PARAMETERS (id INTEGER NOT NULL, name TEXT NOT NULL, type INTEGER NOT NULL,"
    " string_value TEXT NOT NULL, schedule_fk INTEGER NOT NULL,"
    " CONSTRAINT PK_ACTION_SYSTEM_SCHEDULES_PARAMETERS_id PRIMARY KEY (id),"
    " CONSTRAINT schedule_fk FOREIGN KEY (schedule_fk) REFERENCES ACTION_SYSTEM_SCHEDULES (id));"
    "CREATE TABLE KONTREL_DATA_TABLE (id INTEGER PRIMARY KEY, isEnabledKontrel BOOLEAN, downloadUrl TEXT NULL);";

class CoreTableQueriesTest : public Korvel::Testing::DataTablesTest {
protected:
    void SetUp() override {
        DataTablesTest::SetUp();
        Sql(kCoreTables);
    }
    void SetConfiguration(const std::string& name, const std::string& value) {
        Sql("INSERT OR REPLACE INTO CONFIGURATION_MANAGER (name, value) VALUES ('" + name + "', '" + value + "')");
    }
    // Schedules 1 and 2 of action 10 and 3 of action 20, each with a parameter "p".
    void AddSchedules() {
        Sql("INSERT INTO ACTION_SYSTEM_SCHEDULES VALUES (1, 10, 0, 0, 0, 0), (2, 10, 0, 0, 0, 0), (3, 20, 0, 0, 0, 0);"
            "INSERT INTO ACTION_SYSTEM_SCHEDULES_PARAMETERS VALUES (1, 'p', 0, 'v', 1), (2, 'p', 0, 'v', 2),"
            " (3, 'p', 0, 'v', 3), (4, 'p', 0, 'o''neil', 2);");
    }
    bool HasLine(const std::string& level, const std::string& text) {
        for (const auto& line : Logged(level))
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(CoreTableQueriesTest, ProfileIdIsReadOnlyFromAJsonText) {
    EXPECT_EQ(DataBase::GetProfileId(), 0);
    SetConfiguration("MAIN_CONFIGURATION", R"({"name":"x","profile":"17"})");
    EXPECT_EQ(DataBase::GetProfileId(), 17);
    EXPECT_TRUE(HasLine("VER", "GetProfileId: Current Profile Id 17"));
    SetConfiguration("MAIN_CONFIGURATION", R"({"profile":17})");
    EXPECT_EQ(DataBase::GetProfileId(), 0);
}

TEST_F(CoreTableQueriesTest, ProfileIsUpdatedWhenTheCurrentIdMatches) {
    SetConfiguration("MAIN_CONFIGURATION", R"({"profile":"17"})");
    EXPECT_FALSE(DataBase::IsProfileUpdated());
    SetConfiguration("CORE_CURRENT_PROFILE_ID", "18");
    EXPECT_FALSE(DataBase::IsProfileUpdated());
    SetConfiguration("CORE_CURRENT_PROFILE_ID", "17");
    EXPECT_TRUE(DataBase::IsProfileUpdated());
}

TEST_F(CoreTableQueriesTest, NotificationServerIsEnabledOnlyByOne) {
    EXPECT_FALSE(DataBase::IsEnableNotificationServer());
    for (const auto& [status, enabled] :
         std::vector<std::pair<std::string, bool>>{{"1", true}, {"2", false}, {"0", false}}) {
        SetConfiguration("NOTIFICATION_SERVER_STATUS", status);
        EXPECT_EQ(DataBase::IsEnableNotificationServer(), enabled) << status;
    }
    EXPECT_EQ(DataBase::NotificationServerUrl(), std::nullopt);
    SetConfiguration("NOTIFICATION_SERVER_VALUE", "https://notify.example");
    EXPECT_EQ(DataBase::NotificationServerUrl(), "https://notify.example");
}

TEST_F(CoreTableQueriesTest, TableEmptinessAndExistence) {
    Sql("CREATE TABLE \"we\"\"ird\" (a); CREATE TABLE full (a); INSERT INTO full VALUES (1);");
    EXPECT_TRUE(DataBase::IsTableEmpty("we\"ird"));
    EXPECT_FALSE(DataBase::IsTableEmpty("full"));
    EXPECT_FALSE(HasLine("ERR", "Error to Check Empty Table"));

    EXPECT_FALSE(DataBase::IsTableEmpty("missing"));
    EXPECT_TRUE(HasLine("ERR", "IsTableEmpty: Error to Check Empty Table: "));

    EXPECT_TRUE(DataBase::ExistTable("we\"ird"));
    EXPECT_FALSE(DataBase::ExistTable("missing"));
    EXPECT_FALSE(DataBase::ExistTable("full' OR '1'='1"));
}

TEST_F(CoreTableQueriesTest, ClearTableLogsOnlyWhenItDeleted) {
    Sql("CREATE TABLE t (a); CREATE TABLE u (a); INSERT INTO u VALUES (1), (2);");
    EXPECT_TRUE(DataBase::ClearTable("t"));
    EXPECT_FALSE(HasLine("VER", "Table t clear"));
    EXPECT_TRUE(DataBase::ClearTable("u"));
    EXPECT_TRUE(HasLine("VER", "ClearTable: Table u clear"));
    EXPECT_EQ(Sql("SELECT count(*) FROM u"), "0");

    EXPECT_FALSE(DataBase::ClearTable("missing"));
    EXPECT_TRUE(HasLine("ERR", "Error to delete missing: "));
}

TEST_F(CoreTableQueriesTest, DataTableKeepsOneRowPerName) {
    EXPECT_TRUE(DataBase::SetDataTable("k", 5));
    EXPECT_TRUE(DataBase::SetDataTable("k", 5));
    EXPECT_EQ(Sql("SELECT count(*), value, typeof(value) FROM DATA WHERE name = 'k'"), "1|5|text");
    EXPECT_TRUE(DataBase::SetDataTable("k", -7));
    EXPECT_EQ(DataBase::GetDataTable("k"), -7);

    Sql("INSERT INTO DATA (name, value) VALUES ('word', 'abc'), ('lead', '12abc')");
    EXPECT_EQ(DataBase::GetDataTable("word"), 0);
    EXPECT_EQ(DataBase::GetDataTable("lead"), 12);
    EXPECT_EQ(DataBase::GetDataTable("none"), 0);
    EXPECT_EQ(DataBase::GetOptionalStringDataTable("word"), "abc");
    EXPECT_EQ(DataBase::GetOptionalStringDataTable("none"), std::nullopt);
    EXPECT_TRUE(HasLine("DBG", "Table data has not value for key none"));
}

TEST_F(CoreTableQueriesTest, SchedulesFoundByParameter) {
    AddSchedules();
    EXPECT_EQ(DataBase::GetSchedulesParameterIdsByActionCode(10, "p", "v"), (std::set<std::int32_t>{1, 2}));
    EXPECT_EQ(DataBase::GetSchedulesParameterIdsByActionCode(10, "p", "o'neil"), (std::set<std::int32_t>{2}));
    EXPECT_THAT(DataBase::GetSchedulesParameterIdsByActionCode(20, "p", "x"), IsEmpty());
    EXPECT_TRUE(HasLine("DBG", "Table data has not value for key p, value x and actionCode 20"));
    EXPECT_EQ(DataBase::GetSchedulesParameterIds("p", "v"), (std::set<std::int32_t>{1, 2, 3}));
    EXPECT_THAT(DataBase::GetSchedulesParameterIds("q", "v"), IsEmpty());
    EXPECT_TRUE(HasLine("DBG", "Table data has not value for key q and value v"));

    EXPECT_TRUE(DataBase::CheckSchedulesActions({}));
    EXPECT_TRUE(DataBase::CheckSchedulesActions({10, 20}));
    EXPECT_FALSE(DataBase::CheckSchedulesActions({10, 30, 20}));
}

TEST_F(CoreTableQueriesTest, SchedulesAreDeletedAfterTheirParameters) {
    AddSchedules();
    // With foreign keys on, schedules that still have parameters stay.
    DataBase::DeleteSchedulesIds({3, 1, 2});
    EXPECT_TRUE(HasLine("ERR", "Error to delete Ids 1,2,3 from table ACTION_SYSTEM_SCHEDULES Error "));
    EXPECT_EQ(Sql("SELECT count(*) FROM ACTION_SYSTEM_SCHEDULES"), "3");

    DataBase::DeleteSchedulesParametersIds({1, 2});
    EXPECT_TRUE(HasLine("INF", "Ids 1,2 from table ACTION_SYSTEM_SCHEDULES_PARAMETERS have been deleted"));
    DataBase::DeleteSchedulesParametersIds({3});
    DataBase::DeleteSchedulesIds({3, 1, 2});
    EXPECT_TRUE(HasLine("INF", "DeleteTabeIds: Ids 1,2,3 from table ACTION_SYSTEM_SCHEDULES have been deleted"));
    EXPECT_EQ(Sql("SELECT count(*) FROM ACTION_SYSTEM_SCHEDULES"), "0");

    const auto before = Logged("INF").size();
    DataBase::DeleteSchedulesIds({});
    EXPECT_EQ(Logged("INF").size(), before);
}

TEST_F(CoreTableQueriesTest, CleanSchedulerEmptiesTheSchedules) {
    Sql("INSERT INTO ACTION_SYSTEM_SCHEDULES VALUES (1, 10, 0, 0, 0, 0)");
    EXPECT_TRUE(DataBase::CleanScheduler());
    EXPECT_TRUE(HasLine("INF", "Schedules Table has been cleaned"));
    EXPECT_EQ(Sql("SELECT count(*) FROM ACTION_SYSTEM_SCHEDULES"), "0");
}

TEST_F(CoreTableQueriesTest, KontrelSettings) {
    EXPECT_EQ(DataBase::GetKontrelInfo(), std::nullopt);
    EXPECT_TRUE(HasLine("WRN", "GetKontrelInfo: KONTREL configuration cannot be accessed"));

    Sql("INSERT INTO KONTREL_DATA_TABLE VALUES (1, 1, 'https://kontrel.example/setup.pkg')");
    const auto info = DataBase::GetKontrelInfo();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->enabled);
    EXPECT_EQ(info->downloadUrl, "https://kontrel.example/setup.pkg");

    Sql("UPDATE KONTREL_DATA_TABLE SET isEnabledKontrel = 0");
    EXPECT_FALSE(DataBase::GetKontrelInfo()->enabled);

    // A row without an address: present, with no address.
    Sql("UPDATE KONTREL_DATA_TABLE SET isEnabledKontrel = 1, downloadUrl = NULL");
    const auto withoutUrl = DataBase::GetKontrelInfo();
    ASSERT_TRUE(withoutUrl);
    EXPECT_TRUE(withoutUrl->enabled);
    EXPECT_EQ(withoutUrl->downloadUrl, "");
}

}  // namespace
