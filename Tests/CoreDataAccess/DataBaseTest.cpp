#include "CORE/DataAccess/DataBase.h"
#include "Tests/CoreDataAccess/CoreDataBaseFactory.h"
#include "Tests/Support/LogLines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

namespace {

using namespace Korvel::Testing;
using DB = Korvel::Common::IDataBase;

class CoreDataBaseTest : public ::testing::Test {
protected:
    CoreDataBaseTest() {
        DB::TableDefinition data("DATA");
        data.columns = {
            {"id", DB::DbType::Integer, false}, {"name", DB::DbType::Text, false}, {"value", DB::DbType::Text, false}};
        data.constraints = {{"id", DB::ConstraintType::PrimaryKey, "", {"id"}, {}},
                            {"name", DB::ConstraintType::Unique, "", {"name"}, {}}};
        EXPECT_TRUE(db().CreateTable(data));
    }

    Korvel::CORE::DataBase& db() { return *factory.core; }
    const std::filesystem::path& file() const { return factory.v2.path; }
    std::size_t LogCount(const std::string& needle) { return FindLogLines(root.LogFile(), needle).size(); }

    TestRoot root;
    CoreDataBaseFactory factory{root};
};

TEST_F(CoreDataBaseTest, OpensOnceSwitchesToWalAndChecksIntegrity) {
    EXPECT_FALSE(db().Open());
    EXPECT_EQ(LogCount("SQLite open: The connection is already open"), 1u);
    EXPECT_EQ(LogCount("Opening database " + file().string() + " result = 0 :not an error"), 1u);
    EXPECT_TRUE(db().ChangeJournalMode());
    EXPECT_TRUE(db().CheckIntegrity());
    EXPECT_EQ(Sqlite3(file(), "pragma journal_mode"), "wal");
    EXPECT_EQ(Sqlite3(file(), "pragma integrity_check"), "ok");
    EXPECT_EQ(db().GetConnectionString(), file().string());

    // The folder of a new file is created.
    Korvel::CORE::DataBase other((root.Root() / "new" / "folder" / "x.sqlite3").string());
    EXPECT_TRUE(other.Open());
    EXPECT_TRUE(other.Close());
    EXPECT_FALSE(other.Close());
    EXPECT_TRUE(std::filesystem::exists(root.Root() / "new" / "folder" / "x.sqlite3"));
}

TEST_F(CoreDataBaseTest, HostileTextIsStoredVerbatimAndTheTableSurvives) {
    const std::string text = "a'b\"; DROP TABLE DATA;--";
    ASSERT_TRUE(db().Set("DATA", {{"name", std::string("k")}, {"value", text}}, std::nullopt, nullptr));
    EXPECT_EQ(Sqlite3(file(), "SELECT value FROM DATA WHERE name = 'k'"), text);
    EXPECT_EQ(Sqlite3(file(), "SELECT count(*) FROM sqlite_master WHERE name = 'DATA'"), "1");
}

TEST_F(CoreDataBaseTest, CellsFollowTheCachedColumnTypes) {
    Sqlite3(file(),
            "CREATE TABLE CELLS (n INTEGER, t TEXT); INSERT INTO CELLS VALUES ('-5', 'x'), ('1.5', NULL), (NULL, '7')");
    const auto result = db().Get("CELLS", std::nullopt, std::nullopt, 0);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->rows.size(), 3u);
    EXPECT_EQ(result->rows[0][0], DB::DbValue(static_cast<std::uint64_t>(-5)));
    EXPECT_EQ(result->rows[0][1], DB::DbValue(std::string("x")));
    EXPECT_EQ(result->rows[1][0], DB::DbValue(std::uint64_t{0}));
    EXPECT_EQ(result->rows[1][1], DB::DbValue(DB::DbNull_t{}));
    EXPECT_EQ(result->rows[2][0], DB::DbValue(DB::DbNull_t{}));
    EXPECT_EQ(result->rows[2][1], DB::DbValue(std::string("7")));
    EXPECT_EQ(LogCount("Error unable to cast string in db, using default 0, string value = 1.5"), 1u);
}

TEST_F(CoreDataBaseTest, ATableUsedBeforeItExistsReadsItsTypesOnceCreated) {
    EXPECT_EQ(db().Get("LATER", std::nullopt, std::nullopt, 0), nullptr);
    EXPECT_EQ(db().Count("LATER", std::nullopt, std::nullopt, 0), 0u);
    Sqlite3(file(), "CREATE TABLE LATER (n INTEGER, t TEXT); INSERT INTO LATER VALUES (3, 'x'), (NULL, NULL)");
    const auto result = db().Get("LATER", std::nullopt, std::nullopt, 0);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->columns.size(), 2u);
    EXPECT_EQ(result->rows[0][0], DB::DbValue(std::uint64_t{3}));
    EXPECT_EQ(result->rows[0][1], DB::DbValue(std::string("x")));
    EXPECT_EQ(result->rows[1][0], DB::DbValue(DB::DbNull_t{}));
    EXPECT_EQ(LogCount("Invalid column"), 0u);
}

TEST_F(CoreDataBaseTest, TransactionalSetReusesRowsAndRollsBackOnFailure) {
    ASSERT_TRUE(db().Set("DATA", {{"name", std::string("a")}, {"value", std::string("1")}}, std::nullopt, nullptr));
    std::vector<DB::TransactionItem> items;
    items.emplace_back("DATA", std::make_unique<DB::DbValueMap>(
                                   DB::DbValueMap{{"name", std::string("b")}, {"value", std::string("2")}}));
    items.emplace_back("DATA", std::make_unique<DB::DbValueMap>(
                                   DB::DbValueMap{{"name", std::string("a")}, {"value", std::string("1")}}));
    items.emplace_back("DATA",
                       std::make_unique<DB::DbValueMap>(DB::DbValueMap{{"name", std::string("c")}}));  // value NOT NULL
    EXPECT_FALSE(db().Set(items));
    EXPECT_EQ(Sqlite3(file(), "SELECT group_concat(name) FROM DATA"), "a");
    EXPECT_EQ(LogCount("Unable to complete db transaction, last action has failed"), 1u);
    EXPECT_EQ(LogCount("Error in transaction"), 1u);
}

TEST_F(CoreDataBaseTest, AFailingCommitReportsFailure) {
    Sqlite3(file(),
            "CREATE TABLE P (id INTEGER PRIMARY KEY);"
            "CREATE TABLE C (id INTEGER PRIMARY KEY, p INTEGER REFERENCES P(id) DEFERRABLE INITIALLY DEFERRED)");
    std::vector<DB::TransactionItem> items;
    items.emplace_back("C", std::make_unique<DB::DbValueMap>(DB::DbValueMap{{"p", std::uint64_t{42}}}));
    EXPECT_FALSE(db().Set(items));
    EXPECT_EQ(Sqlite3(file(), "SELECT count(*) FROM C"), "0");
    std::vector<DB::TransactionItem> more;
    more.emplace_back("C", std::make_unique<DB::DbValueMap>(DB::DbValueMap{{"p", std::uint64_t{43}}}));
    EXPECT_EQ(db().InsertOnly(more), nullptr);
    EXPECT_EQ(Sqlite3(file(), "SELECT count(*) FROM C"), "0");
}

TEST_F(CoreDataBaseTest, SingleSetGivesTheConnectionsLastInsertId) {
    std::uint64_t inserted = 0;
    ASSERT_TRUE(db().Set("DATA", {{"name", std::string("a")}, {"value", std::string("1")}}, std::nullopt, &inserted));
    ASSERT_TRUE(db().Set("DATA", {{"name", std::string("b")}, {"value", std::string("2")}}, std::nullopt, &inserted));
    std::uint64_t updated = 0;
    ASSERT_TRUE(db().Set("DATA", {{"value", std::string("x")}},
                         DB::DbCondition{"name", DB::DbCondition::Equal, std::string("a")}, &updated));
    EXPECT_EQ(updated, inserted);
}

TEST_F(CoreDataBaseTest, RefusesStatementsThatCouldDoMore) {
    DB::TableDefinition weird("we\"ird");
    weird.columns = {{"x", DB::DbType::Integer, false}};
    EXPECT_FALSE(db().CreateTable(weird));
    EXPECT_FALSE(db().Set("we\"ird", {{"x", std::uint64_t{1}}}, std::nullopt, nullptr));
    EXPECT_FALSE(db().CreateView("V", "SELECT * FROM DATA; DROP TABLE DATA"));
    EXPECT_TRUE(db().VerifyIfExistsTable("DATA"));
    EXPECT_TRUE(db().CreateView("V", "SELECT name FROM DATA"));
    EXPECT_EQ(Sqlite3(file(), "SELECT type FROM sqlite_master WHERE name = 'V'"), "view");
}

TEST_F(CoreDataBaseTest, AThreadHoldingAUnitOfWorkGetsAFailureNotAHang) {
    Korvel::Common::V2::DataBase unit;
    EXPECT_FALSE(db().Set("DATA", {{"name", std::string("a")}, {"value", std::string("1")}}, std::nullopt, nullptr));
    EXPECT_EQ(db().Count("DATA", std::nullopt, std::nullopt, 0), 0u);
    EXPECT_GE(LogCount("Unable to lock the database: "), 2u);
}

TEST_F(CoreDataBaseTest, AThreadHoldingAUnitOfWorkGetsAFailureWhileAnotherThreadWaitsForIt) {
    auto unit = std::make_unique<Korvel::Common::V2::DataBase>();
    std::promise<void> calling;
    auto writer = std::async(std::launch::async, [&] {
        calling.set_value();
        return db().Set("DATA", {{"name", std::string("a")}, {"value", std::string("1")}}, std::nullopt, nullptr);
    });
    calling.get_future().wait();
    // The writer waits for this thread's unit of work; whether or not it has reached that wait,
    // this thread's own calls fail at once instead of waiting for the writer.
    EXPECT_EQ(db().Count("DATA", std::nullopt, std::nullopt, 0), 0u);
    EXPECT_FALSE(db().Set("DATA", {{"name", std::string("b")}, {"value", std::string("2")}}, std::nullopt, nullptr));
    unit.reset();
    EXPECT_TRUE(writer.get());
    EXPECT_EQ(Sqlite3(file(), "SELECT group_concat(name) FROM DATA"), "a");
}

TEST_F(CoreDataBaseTest, AFailedBeginEndsATransactionalCallWithoutRunningItsItems) {
    const auto items = [] {
        std::vector<DB::TransactionItem> list;
        list.emplace_back("DATA", std::make_unique<DB::DbValueMap>(
                                      DB::DbValueMap{{"name", std::string("a")}, {"value", std::string("1")}}));
        return list;
    };
    ASSERT_TRUE(db().Close());  // BEGIN now fails: there is no connection to begin on
    auto set = items();
    EXPECT_FALSE(db().Set(set));
    auto insert = items();
    EXPECT_EQ(db().InsertOnly(insert), nullptr);
    auto remove = items();
    EXPECT_FALSE(db().Delete(remove));
    EXPECT_EQ(LogCount("in sentence = BEGIN"), 3u);
    // Nothing after the BEGIN ran: no item, no commit, no rollback.
    EXPECT_EQ(LogCount("Error in DataBase"), 0u);
    EXPECT_EQ(LogCount("Error getting information for table"), 0u);
    EXPECT_EQ(LogCount("in sentence = COMMIT"), 0u);
    EXPECT_EQ(LogCount("Error in transaction"), 0u);
    EXPECT_EQ(LogCount("in sentence = ROLLBACK"), 0u);
    EXPECT_EQ(Sqlite3(file(), "SELECT count(*) FROM DATA"), "0");
}

TEST_F(CoreDataBaseTest, OperationsWaitForAUnitOfWorkOfAnotherThread) {
    std::atomic<bool> released{false};
    std::atomic<bool> setSawRelease{false};
    auto unit = std::make_unique<Korvel::Common::V2::DataBase>();
    std::thread writer([&] {
        EXPECT_TRUE(db().Set("DATA", {{"name", std::string("a")}, {"value", std::string("1")}}, std::nullopt, nullptr));
        setSawRelease = released.load();
    });
    std::mutex mutex;
    std::condition_variable never;
    {
        std::unique_lock lock(mutex);
        never.wait_for(lock, std::chrono::milliseconds(100), [] { return false; });
    }
    released = true;
    unit.reset();
    writer.join();
    EXPECT_TRUE(setSawRelease);
    EXPECT_EQ(Sqlite3(file(), "SELECT value FROM DATA"), "1");
}

TEST_F(CoreDataBaseTest, ResetDeletesTheFileAndItsCompanions) {
    ASSERT_TRUE(db().ChangeJournalMode());
    ASSERT_TRUE(db().Set("DATA", {{"name", std::string("a")}, {"value", std::string("1")}}, std::nullopt, nullptr));
    ASSERT_TRUE(Korvel::Common::V2::DataBase::ChangeJournalMode());
    EXPECT_TRUE(db().ResetDbFile());
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_FALSE(std::filesystem::exists(file().string() + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(file().string() + "-shm"));
    EXPECT_FALSE(Korvel::Common::V2::DataBase::IsInitialized());

    ASSERT_TRUE(db().Open());
    std::filesystem::remove(file());
    EXPECT_FALSE(db().ResetDbFile());
    EXPECT_EQ(LogCount("DataBase File not found "), 1u);
}

}  // namespace
