#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/Schemas/GeneralSchema.h"
#include "Base/Common/DataAccess/Schemas/TabuloSchema.h"
#include "Tests/DataTables/DataTablesFixture.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace {

using Korvel::Common::V2::DataBase;
using Korvel::Common::V2::DataBaseSchema;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// What the file must hold for a table: columns as "name TYPE [NN] [PK]" in order, references as
// "column>table" by column name, UNIQUE columns, AUTOINCREMENT and named constraints.
struct ExpectedTable {
    std::string name;
    std::string columns;
    std::string references = "";
    std::string unique = "";
    bool autoincrement = true;
    std::vector<std::string> namedConstraints = {};
};

// Every module table in creation order.
const std::vector<ExpectedTable>& ExpectedTables() {
    static const std::string inventory =
        "id INTEGER PK|id_path INTEGER|id_extension INTEGER|size INT8|last_modification INT8|file_name TEXT|"
        "absolute_path TEXT|product_name TEXT|version TEXT|is_executable INTEGER|id_company_name INTEGER|"
        "file_description TEXT|id_file_state INTEGER";
    static const std::vector<ExpectedTable> tables{
        {"TABULO_DATA",
         "id INTEGER NN PK|name TEXT NN|value TEXT NN",
         "",
         "name",
         false,
         {"PK_TABULO_DATA_id", "UK_TABULO_DATA_name"}},
        {"TABULO_NETWORK_DRIVES", "id INTEGER NN|Unit TEXT NN|Path TEXT NN|Server TEXT NN", "", "", false},
        {"TABULO_REGISTERED_SOFTWARE",
         "id INTEGER NN PK|is_patch INTEGER NN|name TEXT NN|uninstall_str TEXT NN|install_date TEXT NN|"
         "version TEXT NN|publisher TEXT NN|size INTEGER NN|product_id TEXT NN|source TEXT NN|location TEXT NN",
         "",
         "",
         false,
         {"PK_TABULO_REGISTERED_SOFTWARE_id"}},
        {"FILREX2_STATES_HARVERSTING", "id INTEGER PK|state TEXT"},
        {"FILREX2_CURRENT_STATUS",
         "id INTEGER PK|id_state_harverting INTEGER|date_begin DATETIME|date_modified DATETIME|date_end DATETIME",
         "id_state_harverting>FILREX2_STATES_HARVERSTING"},
        {"FILREX2_FILE_EXTENSION", "id INTEGER PK|extension TEXT", "", "extension", false},
        {"FILREX2_FILE_PATH", "id INTEGER PK|path TEXT", "", "", false},
        {"FILREX2_FILE_COMPANY", "id INTEGER PK|company TEXT"},
        {"FILREX2_FILE_EXTENSION_TEMP", "id INTEGER PK|extension TEXT", "", "extension", false},
        {"FILREX2_FILE_PATH_TEMP", "id INTEGER PK|path TEXT", "", "", false},
        {"FILREX2_FILE_COMPANY_TEMP", "id INTEGER PK|company TEXT"},
        {"FILREX2_STATES_FILES", "id INTEGER PK|state TEXT"},
        {"FILREX2_LAST_INVENTORY", inventory + "|file_version TEXT",
         "id_company_name>FILREX2_FILE_COMPANY|id_extension>FILREX2_FILE_EXTENSION|"
         "id_file_state>FILREX2_STATES_FILES|id_path>FILREX2_FILE_PATH"},
        {"FILREX2_LAST_INVENTORY_TEMP", inventory + "|file_version TEXT",
         "id_company_name>FILREX2_FILE_COMPANY_TEMP|id_extension>FILREX2_FILE_EXTENSION_TEMP|"
         "id_file_state>FILREX2_STATES_FILES|id_path>FILREX2_FILE_PATH_TEMP"},
        {"FILREX2_IN_PROGRESS_INVENTORY", inventory,
         "id_company_name>FILREX2_FILE_COMPANY|id_extension>FILREX2_FILE_EXTENSION|"
         "id_file_state>FILREX2_STATES_FILES|id_path>FILREX2_FILE_PATH"},
        {"FILREX2_LIST", "id INTEGER PK|id_type INTEGER|id_type_file INTEGER|name TEXT|id_type_sys INTEGER",
         "id_type>FILREX2_TYPE_LIST|id_type_file>FILREX2_TYPE_FILE_LIST|id_type_sys>FILREX2_TYPE_SYSTEM"},
        {"FILREX2_TYPE_LIST", "id INTEGER PK|type TEXT"},
        {"FILREX2_TYPE_FILE_LIST", "id INTEGER PK|type TEXT"},
        {"FILREX2_TYPE_SYSTEM", "id INTEGER PK|type TEXT"},
        {"PATCHRO_DATA", "name TEXT PK|value TEXT", "", "", false},
        {"PATCHRO_CATALOG_INFORMATION", "id INTEGER NN PK|name TEXT NN|value TEXT", "", "name"},
        {"METERIX_DATA", "id INTEGER PK|name TEXT|value TEXT"},
        {"METERIX_PROCESS",
         "proc_id INTEGER PK|proc_name TEXT|proc_path TEXT|proc_manufacturer TEXT|proc_product_name TEXT|"
         "proc_product_version TEXT"},
        {"METERIX_USER", "user_id INTEGER PK|user_name TEXT"},
        {"METERIX_USAGE",
         "usag_id INTEGER PK|usag_user_id INTEGER|usag_process_id INTEGER|usag_title TEXT|durt_start INT8|"
         "durt_end INT8|idle_time INTEGER"},
        {"VOLTARO_DATA", "id INTEGER PK|name TEXT|value INT8"},
        {"VOLTARO_TYPE_POWER_POLICY", "id INTEGER PK|type TEXT"},
        {"VOLTARO_TRACK_FORBIDDEN_PROGRAMS", "id INTEGER PK|forbidden_programs TEXT|number_try INTEGER"},
        {"VOLTARO_FORBIDDEN_PROGRAMS", "id INTEGER PK|name TEXT|message TEXT"},
        {"VOLTARO_SCHEDULE_PLAN", "id INTEGER PK|day INTEGER|hour INTEGER|id_power_policy INTEGER",
         "id_power_policy>VOLTARO_POWER_POLICY"},
        {"VOLTARO_POWER_STATUS", "id INTEGER PK|status INTEGER|date INTEGER", "status>VOLTARO_STATUS"},
        {"VOLTARO_BEHAVIOR_POWER_POLICY", "id INTEGER PK|type TEXT"},
        {"VOLTARO_POWER_POLICY", "id INTEGER PK|id_plan INTEGER|id_power INTEGER|name TEXT|description TEXT"},
        {"VOLTARO_TRACK_USB", "id INTEGER PK|id_power_policy INTEGER|date INTEGER|number_try INTEGER"},
        {"VOLTARO_STATUS", "id INTEGER PK|status TEXT"},
        {"VOLTARO_POWER_PLAN",
         "id INTEGER PK|type INTEGER|message TEXT|duration INTEGER|behavior INTEGER|id_plan_policy INTEGER",
         "behavior>VOLTARO_BEHAVIOR_POWER_POLICY|id_plan_policy>VOLTARO_POWER_POLICY|type>VOLTARO_TYPE_POWER_POLICY"},
        {"HELVIO_CONFIGURATION_GATEWAY", "id INTEGER PK|name TEXT NN|ip TEXT NN|port INTEGER NN|is_ssl INTEGER NN"},
        {"HELVIO_GATEWAY_EXCHANGE_SESSION", "id INTEGER PK|serviceid TEXT NN|agentid TEXT NN|position INTEGER NN"},
        {"HELVIO_DATA_TABLE", "name TEXT PK|value TEXT", "", "", false},
        {"KONTREL_DATA_TABLE", "id INTEGER PK|isEnabledKontrel BOOLEAN|downloadUrl TEXT", "", "", false},
        {"SERVER_DATA",
         "original_node TEXT NN PK|communication_node TEXT|tenant TEXT",
         "",
         "",
         false,
         {"PK_SERVER_DATA_original_node"}},
    };
    return tables;
}

// Seeded code tables: "id:value" rows in id order.
const std::vector<std::pair<std::string, std::string>>& ExpectedSeeds() {
    static const std::vector<std::pair<std::string, std::string>> seeds{
        {"FILREX2_STATES_HARVERSTING", "1:NONE,2:DONE,3:HARVERSTING,4:SAVE_BUFFER,5:GENERATING_JSON"},
        {"FILREX2_STATES_FILES", "1:NEW,2:MODIFIED,3:DELETED,4:EQUAL,5:UNTRACKED"},
        {"FILREX2_TYPE_LIST", "1:Black,2:White"},
        {"FILREX2_TYPE_FILE_LIST", "1:File,2:Folder,3:Extension"},
        {"FILREX2_TYPE_SYSTEM", "1:Windows,2:Linux,3:MacOS"},
        {"VOLTARO_TYPE_POWER_POLICY",
         "1:UnknownAction,2:TurnOffDisplay,3:SuspendHD,4:SuspendAfter,5:HibernateAfter,6:Shutdown,7:Suspend,"
         "8:Hibernate,9:Restart,10:WakeOnLan"},
        {"VOLTARO_BEHAVIOR_POWER_POLICY", "1:UnknownAction,2:ByInactivity,3:ByExecution"},
        {"VOLTARO_STATUS", "1:Unknown,2:On,3:Off,4:Sleep"},
    };
    return seeds;
}

const std::vector<std::string> kSchemaLines{
    "CreateTables: Create TABULO Tables",  "CreateTables: Create PATCHRO Tables",
    "CreateTables: Create METERIX Tables", "CreateTables: Create VOLTARO Tables",
    "CreateTables: Create HELVIO Tables",  "CreateTables: Create SERVER DATA Tables",
};

class SchemaCreationTest : public Korvel::Testing::DataTablesTest {
protected:
    std::string TableNames() {
        return Sql(
            "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type = 'table'"
            " AND name NOT LIKE 'sqlite_%' ORDER BY name)");
    }
    std::string SeedRows(const std::string& table) {
        const std::string column = Sql("SELECT name FROM pragma_table_info('" + table + "') WHERE cid = 1");
        return Sql("SELECT group_concat(id || ':' || " + column + ", ',') FROM (SELECT * FROM " + table +
                   " ORDER BY id)");
    }
    // Table names in creation order, sorted, as TableNames prints them.
    static std::string Sorted(std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        std::string text;
        for (const auto& name : names) text += (text.empty() ? "" : ",") + name;
        return text;
    }
};

TEST_F(SchemaCreationTest, FreshDatabaseGetsEveryModuleTableAndLogsEachSchema) {
    ASSERT_TRUE(DataBaseSchema::CreateTables());

    EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"), "41");
    std::vector<std::string> all;
    for (const auto& table : ExpectedTables()) all.push_back(table.name);
    EXPECT_EQ(TableNames(), Sorted(all));
    EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master WHERE type IN ('index', 'view', 'trigger')"
                  " AND name NOT LIKE 'sqlite_autoindex_%'"),
              "0");

    std::vector<std::string> schemaLines;
    for (const auto& line : Logged("INF"))
        if (line.starts_with("CreateTables: ")) schemaLines.push_back(line);
    EXPECT_EQ(schemaLines, kSchemaLines);
    EXPECT_THAT(Logged("INF"), Contains("CreateVoltaroTables: Create VOLTAROM Type Power Policy table"));
    EXPECT_THAT(Logged("INF"), Contains("CreateServerDataTables: Create SERVER DATA"));
    EXPECT_THAT(Logged("DBG"), Contains("CreateUserTable: Creating table METERIX_USER"));
    EXPECT_THAT(Logged("DBG"), Contains("CreateKontrelDataTable: Creating table KONTREL_DATA_TABLE"));
    EXPECT_TRUE(Logged("ERR").empty());
}

TEST_F(SchemaCreationTest, DeclaredColumnsReferencesAndConstraintsMatch) {
    ASSERT_TRUE(DataBaseSchema::CreateTables());
    for (const auto& table : ExpectedTables()) {
        SCOPED_TRACE(table.name);
        const std::string t = "'" + table.name + "'";
        EXPECT_EQ(Sql("SELECT group_concat(c, '|') FROM (SELECT name || ' ' || type"
                      " || CASE WHEN \"notnull\" THEN ' NN' ELSE '' END || CASE WHEN pk > 0 THEN ' PK' ELSE '' END"
                      " AS c FROM pragma_table_info(" +
                      t + ") ORDER BY cid)"),
                  table.columns);
        // A reference without a column list is to the parent's primary key, the id.
        EXPECT_EQ(
            Sql("SELECT group_concat(f, '|') FROM (SELECT \"from\" || '>' || \"table\""
                " || coalesce('.' || \"to\", '') || CASE WHEN on_delete <> 'NO ACTION' OR on_update <> 'NO ACTION'"
                " THEN '!' ELSE '' END AS f FROM pragma_foreign_key_list(" +
                t + ") ORDER BY \"from\")"),
            table.references);
        EXPECT_EQ(Sql("SELECT group_concat(i.name, '|') FROM pragma_index_list(" + t +
                      ") l"
                      " JOIN pragma_index_info(l.name) i WHERE l.origin = 'u'"),
                  table.unique);
        const std::string sql = Sql("SELECT sql FROM sqlite_master WHERE name = " + t);
        EXPECT_EQ(sql.find("AUTOINCREMENT") != std::string::npos, table.autoincrement) << sql;
        EXPECT_THAT(sql, HasSubstr("CREATE TABLE " + table.name + " ("));
        for (const auto& constraint : table.namedConstraints)
            EXPECT_THAT(sql, HasSubstr("CONSTRAINT " + constraint + " "));
    }
}

TEST_F(SchemaCreationTest, CodeTablesHoldTheirRowsWithIdsOneToN) {
    ASSERT_TRUE(DataBaseSchema::CreateTables());
    for (const auto& [table, rows] : ExpectedSeeds()) EXPECT_EQ(SeedRows(table), rows) << table;
}

TEST_F(SchemaCreationTest, SecondRunInsertsNothingAndLogsTheSameLines) {
    const auto opening = Logged("INF").size();
    ASSERT_TRUE(DataBaseSchema::CreateTables());
    const auto firstRun = Logged("INF").size() - opening;
    // Every insert into any module table from here on leaves a mark.
    std::string triggers = "CREATE TABLE inserted(t TEXT);";
    for (const auto& table : ExpectedTables())
        triggers += "CREATE TRIGGER mark_" + table.name + " AFTER INSERT ON " + table.name +
                    " BEGIN INSERT INTO inserted VALUES ('" + table.name + "'); END;";
    Sql(triggers);
    const std::string before = Sql("SELECT group_concat(name || '=' || seq) FROM sqlite_sequence");

    ASSERT_TRUE(DataBaseSchema::CreateTables());

    EXPECT_EQ(Sql("SELECT count(*) FROM inserted"), "0");
    EXPECT_EQ(Sql("SELECT group_concat(name || '=' || seq) FROM sqlite_sequence"), before);
    const auto info = Logged("INF");
    ASSERT_EQ(info.size(), opening + 2 * firstRun);
    EXPECT_TRUE(
        std::equal(info.begin() + opening, info.begin() + opening + firstRun, info.begin() + opening + firstRun));
    EXPECT_TRUE(Logged("ERR").empty());
}

TEST_F(SchemaCreationTest, EmptiedOrPartlyDeletedCodeTableGetsTheSameIdsBack) {
    ASSERT_TRUE(DataBaseSchema::CreateTables());
    Sql("DELETE FROM FILREX2_STATES_HARVERSTING; DELETE FROM VOLTARO_STATUS WHERE id = 3;"
        " UPDATE FILREX2_TYPE_LIST SET type = 'Grey' WHERE id = 2;");

    ASSERT_TRUE(DataBaseSchema::CreateTables());

    EXPECT_EQ(SeedRows("FILREX2_STATES_HARVERSTING"), "1:NONE,2:DONE,3:HARVERSTING,4:SAVE_BUFFER,5:GENERATING_JSON");
    EXPECT_EQ(SeedRows("VOLTARO_STATUS"), "1:Unknown,2:On,3:Off,4:Sleep");
    EXPECT_EQ(SeedRows("FILREX2_TYPE_LIST"), "1:Black,2:Grey") << "rows present are left as they are";
    // The harvest records its state by these ids, with foreign keys enforced.
    DataBase unit;
    unit.ExecuteSentence("INSERT INTO FILREX2_CURRENT_STATUS (id_state_harverting) VALUES (5)", {});
    EXPECT_THROW(unit.ExecuteSentence("INSERT INTO FILREX2_CURRENT_STATUS (id_state_harverting) VALUES (6)", {}),
                 std::exception);
}

TEST_F(SchemaCreationTest, TablesOfAnotherLayoutAreLeftAloneAndABadSeedStopsNothing) {
    Sql("CREATE TABLE METERIX_USER (x TEXT); CREATE TABLE FILREX2_TYPE_LIST (x TEXT);");

    EXPECT_TRUE(DataBaseSchema::CreateTables());

    EXPECT_EQ(Sql("SELECT group_concat(name) FROM pragma_table_info('METERIX_USER')"), "x");
    EXPECT_EQ(Sql("SELECT count(*) FROM FILREX2_TYPE_LIST"), "0");
    EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"), "41");
    std::vector<std::string> errors;
    for (const auto& line : Logged("ERR"))
        if (!line.starts_with("ExecuteSentence: ")) errors.push_back(line);
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
    EXPECT_THAT(errors.front(), HasSubstr("FillTableTypeList: "));
    EXPECT_EQ(SeedRows("FILREX2_TYPE_SYSTEM"), "1:Windows,2:Linux,3:MacOS");
}

// A table step that fails: an index already holds the table's name.
struct InjectedFailure {
    std::string table;
    std::vector<std::string> errors;  ///< "Function: message" of every ERR line, the reason left out
    bool created;                     ///< what CreateTables returns
};

void PrintTo(const InjectedFailure& failure, std::ostream* out) { *out << failure.table; }

class SchemaFailureTest : public SchemaCreationTest, public testing::WithParamInterface<InjectedFailure> {};

TEST_P(SchemaFailureTest, StopsExactlyTheTablesAfterTheFailingOne) {
    const auto& failure = GetParam();
    Sql("CREATE TABLE z(a); CREATE INDEX " + failure.table + " ON z(a);");

    EXPECT_EQ(DataBaseSchema::CreateTables(), failure.created);

    // Created: every table before the failing one; the rest only when the failure did not stop.
    std::vector<std::string> expected{"z"};
    bool stopped = false;
    for (const auto& table : ExpectedTables()) {
        if (table.name == failure.table) {
            stopped = !failure.created;
            continue;
        }
        if (!stopped) expected.push_back(table.name);
    }
    EXPECT_EQ(TableNames(), Sorted(expected));

    // The schema lines, each cut before the reason; the statement runner's own line is left out.
    std::vector<std::string> errors;
    for (const auto& line : Logged("ERR")) {
        if (line.starts_with("ExecuteSentence: ")) continue;
        if (errors.empty()) {
            EXPECT_THAT(line, HasSubstr("there is already an index named " + failure.table));
        }
        errors.push_back(line.substr(0, line.find(": ", line.find(": ") + 2)));
    }
    EXPECT_EQ(errors, failure.errors);
    if (failure.table == "FILREX2_CURRENT_STATUS") {
        EXPECT_EQ(SeedRows("FILREX2_STATES_HARVERSTING"),
                  "1:NONE,2:DONE,3:HARVERSTING,4:SAVE_BUFFER,5:GENERATING_JSON");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, SchemaFailureTest,
    testing::Values(InjectedFailure{"FILREX2_CURRENT_STATUS",
                                    {"InitTableCurrentStatus: Create table error",
                                     "CreateTabuloTables: Unable to create FILREX Current Status Table",
                                     "CreateTables: Unable to create TABULO Table"},
                                    false},
                    InjectedFailure{"PATCHRO_DATA",
                                    {"CreatePatchroDataTable: Create PATCHRO_DATA table error",
                                     "CreatePatchroTables: Unable to create PATCHRO DATA Table"},
                                    true},
                    InjectedFailure{"METERIX_USER",
                                    {"CreateUserTable: Error Create METERIX User Table",
                                     "CreateMeterixTables: Unable to create METERIX user table",
                                     "CreateTables: Unable to create METERIX Table"},
                                    false},
                    InjectedFailure{"VOLTARO_POWER_STATUS",
                                    {"CreatePowerStatusTable: Create Power Status table error",
                                     "CreateVoltaroTables: Unable to create VOLTARO Power Status Table",
                                     "CreateTables: Unable to create VOLTARO Table"},
                                    false},
                    InjectedFailure{"SERVER_DATA",
                                    {"createServerDataTable: Create Server_Data table error",
                                     "CreateServerDataTables: Unable to create SERVER DATA Table",
                                     "CreateTables: Unable to create SERVER DATA Table"},
                                    false}),
    [](const auto& info) { return info.param.table; });

}  // namespace
