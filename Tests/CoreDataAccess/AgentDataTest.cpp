#include "Base/Common/DataAccess/AgentData.h"
#include "Tests/CoreDataAccess/CoreDataBaseFactory.h"
#include "Tests/Support/LogLines.h"

#include <gtest/gtest.h>

namespace {

using namespace Korvel::Testing;
using Korvel::Common::AgentData;
using DB = Korvel::Common::IDataBase;
using namespace std::chrono_literals;

// The service database, recording the table definitions it is asked to create.
class RecordingDataBase : public Korvel::CORE::DataBase {
public:
    using Korvel::CORE::DataBase::DataBase;
    bool CreateTable(const TableDefinition& definition) override {
        definitions.push_back(definition);
        return Korvel::CORE::DataBase::CreateTable(definition);
    }
    std::vector<TableDefinition> definitions;
};

class AgentDataTest : public ::testing::Test {
protected:
    AgentDataTest() { EXPECT_TRUE(database->Open()); }
    std::string Sql(const std::string& sql) { return Sqlite3(v2.path, sql); }

    TestRoot root;
    int logging = (LogAtLevel(7), 0);
    OpenDataBaseV2 v2{root};
    std::shared_ptr<RecordingDataBase> database = std::make_shared<RecordingDataBase>(v2.path.string());
};

TEST_F(AgentDataTest, CreatesTheNameValueTable) {
    AgentData data(database, "DATA");
    ASSERT_EQ(database->definitions.size(), 1u);
    const auto& definition = database->definitions[0];
    EXPECT_EQ(definition.name, "DATA");
    ASSERT_EQ(definition.columns.size(), 3u);
    const std::vector<std::pair<std::string, DB::DbType>> columns{
        {"id", DB::DbType::Integer}, {"name", DB::DbType::Text}, {"value", DB::DbType::Text}};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(definition.columns[i].name, columns[i].first);
        EXPECT_EQ(definition.columns[i].type, columns[i].second);
        EXPECT_FALSE(definition.columns[i].nullable);
    }
    ASSERT_EQ(definition.constraints.size(), 2u);
    EXPECT_EQ(definition.constraints[0].type, DB::ConstraintType::PrimaryKey);
    EXPECT_EQ(definition.constraints[0].columns, std::vector<std::string>{"id"});
    EXPECT_EQ(definition.constraints[1].type, DB::ConstraintType::Unique);
    EXPECT_EQ(definition.constraints[1].columns, std::vector<std::string>{"name"});

    const std::string sql = Sql("SELECT sql FROM sqlite_master WHERE name='DATA'");
    for (const char* part : {"id INTEGER  NOT NULL", "name TEXT  NOT NULL", "value TEXT  NOT NULL",
                             "CONSTRAINT PK_DATA_id PRIMARY KEY ( id )", "CONSTRAINT UK_DATA_name UNIQUE ( name )"})
        EXPECT_NE(sql.find(part), std::string::npos) << part << " in " << sql;
    EXPECT_EQ(FindLogLines(root.LogFile(), "Using table DATA").size(), 1u);

    // A second accessor on the same table sees the same rows; the table is created once.
    ASSERT_TRUE(data.SetString("shared", "yes"));
    AgentData again(database, "DATA");
    EXPECT_EQ(again.GetOptionalString("shared"), "yes");
    EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master WHERE name='DATA'"), "1");
}

TEST_F(AgentDataTest, AFreshTableHoldsNothing) {
    AgentData data(database, "DATA");
    EXPECT_EQ(data.GetString("missing"), nullptr);
    EXPECT_EQ(data.GetOptionalInt64("missing"), std::nullopt);
    EXPECT_EQ(data.GetDateTime("missing"), nullptr);
    EXPECT_TRUE(data.DeleteRegistry("missing"));
}

TEST_F(AgentDataTest, ValuesAreStoredAsText) {
    AgentData data(database, "DATA");
    ASSERT_TRUE(data.SetInt64("k", -5));
    EXPECT_EQ(Sql("SELECT value FROM DATA WHERE name='k'"), "-5");
    EXPECT_EQ(data.GetOptionalInt64("k"), -5);
    ASSERT_TRUE(data.SetInt64("max", INT64_MIN));
    EXPECT_EQ(*data.GetInt64("max"), INT64_MIN);

    const AgentData::TimePoint when{std::chrono::duration_cast<std::chrono::system_clock::duration>(1700000000900ms)};
    ASSERT_TRUE(data.SetDateTime("t", when));
    EXPECT_EQ(Sql("SELECT value FROM DATA WHERE name='t'"), "1700000000");
    EXPECT_EQ(data.GetOptionalDateTime("t"), AgentData::TimePoint(std::chrono::seconds(1700000000)));

    const std::string hostile = "x'); DROP TABLE DATA;--";
    ASSERT_TRUE(data.SetString("h", hostile));
    EXPECT_EQ(*data.GetString("h"), hostile);
    EXPECT_EQ(Sql("SELECT value FROM DATA WHERE name='h'"), hostile);

    ASSERT_TRUE(data.DeleteRegistry("h"));
    EXPECT_EQ(data.GetData("h"), std::nullopt);
}

TEST_F(AgentDataTest, ASecondSetLeavesOneRowWithANewId) {
    AgentData data(database, "DATA");
    ASSERT_TRUE(data.SetString("name", "first"));
    const std::string firstId = Sql("SELECT id FROM DATA WHERE name='name'");
    ASSERT_TRUE(data.SetString("name", "second"));
    EXPECT_EQ(Sql("SELECT count(*) FROM DATA"), "1");
    EXPECT_EQ(Sql("SELECT value FROM DATA"), "second");
    EXPECT_NE(Sql("SELECT id FROM DATA WHERE name='name'"), firstId);
}

TEST_F(AgentDataTest, NumbersAreReadUpToTheFirstNonDigit) {
    AgentData data(database, "DATA");
    const std::vector<std::pair<std::string, std::int64_t>> good{
        {"12abc", 12}, {"  7", 7}, {"+3", 3}, {"18446744073709551615", -1}};
    for (const auto& [text, value] : good) {
        ASSERT_TRUE(data.SetString("n", text));
        EXPECT_EQ(data.GetOptionalInt64("n"), value) << text;
    }
    ASSERT_TRUE(data.SetString("n", "abc"));
    EXPECT_THROW(data.GetOptionalInt64("n"), std::invalid_argument);
    EXPECT_THROW(data.GetOptionalDateTime("n"), std::invalid_argument);
    ASSERT_TRUE(data.SetString("n", "18446744073709551616"));
    EXPECT_THROW(data.GetInt64("n"), std::out_of_range);
}

TEST_F(AgentDataTest, AGoneDatabaseThrowsBadWeakPtr) {
    std::weak_ptr<DB> gone;
    {
        auto temporary = std::make_shared<RecordingDataBase>(v2.path.string());
        gone = temporary;
    }
    EXPECT_THROW(AgentData(gone, "DATA"), std::bad_weak_ptr);
    AgentData data(database, "DATA");
    database.reset();
    EXPECT_THROW(data.SetString("a", "b"), std::bad_weak_ptr);
}

TEST_F(AgentDataTest, DatabaseErrorsAreResultsNotExceptions) {
    AgentData data(database, "DATA");
    Korvel::Common::V2::DataBase::Close();
    EXPECT_FALSE(data.SetString("a", "b"));
    EXPECT_EQ(data.GetData("a"), std::nullopt);
}

}  // namespace
