#include "CORE/DataAccess/DataBase.h"
#include "Tests/CoreDataAccess/CoreDataBaseFactory.h"
#include "Tests/Support/LogLines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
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

// Prepared statements are kept for the next run of the same text; these runs go through them.
TEST_F(CoreDataBaseTest, SentencesRunAgainGiveTheSameResults) {
    Sqlite3(file(),
            "CREATE TABLE P (id INTEGER PRIMARY KEY); CREATE TABLE C (id INTEGER PRIMARY KEY, p INTEGER "
            "REFERENCES P(id))");
    const DB::DbCondition byA{"name", DB::DbCondition::Equal, std::string("a")};
    const DB::DbCondition byNone{"name", DB::DbCondition::Equal, std::string("none")};
    const auto value = [&](const DB::DbCondition& condition) -> std::optional<DB::DbValue> {
        const auto result = db().Get("DATA", condition, std::nullopt, 0);
        if (result == nullptr || result->rows.size() != 1) return std::nullopt;
        return result->rows[0][2];
    };
    const auto child = [&] { return db().Set("C", {{"p", std::uint64_t{42}}}, std::nullopt, nullptr); };
    const auto transaction = [&] {
        std::vector<DB::TransactionItem> items;
        items.emplace_back("DATA", std::make_unique<DB::DbValueMap>(
                                       DB::DbValueMap{{"name", std::string("t")}, {"value", std::string("9")}}));
        items.emplace_back("DATA", std::make_unique<DB::DbValueMap>(
                                       DB::DbValueMap{{"name", std::string("t")}, {"value", std::string("9")}}));
        return db().Set(items);
    };
    const struct {
        const char* step;
        std::function<bool()> run;
    } steps[] = {
        {"insert",
         [&] {
             return db().Set("DATA", {{"name", std::string("a")}, {"value", std::string("1")}}, std::nullopt, nullptr);
         }},
        {"select with a row", [&] { return value(byA) == DB::DbValue(std::string("1")); }},
        {"select without rows", [&] { return !value(byNone) && db().Get("DATA", byNone, std::nullopt, 0) == nullptr; }},
        {"update",
         [&] {
             return db().Set("DATA", {{"value", std::string("2")}}, byA, nullptr);
         }},
        {"select the update", [&] { return value(byA) == DB::DbValue(std::string("2")); }},
        {"a failing constraint", [&] { return !child(); }},
        {"the parent",
         [&] {
             return db().Set("P", {{"id", std::uint64_t{42}}}, std::nullopt, nullptr);
         }},
        {"the failed text succeeding", [&] { return child(); }},
        {"a transaction reusing its row", [&] { return transaction(); }},
        {"count", [&] { return db().Count("DATA", std::nullopt, std::nullopt, 0) == 2; }},
        {"delete",
         [&] {
             return db().Delete("C", std::nullopt) && db().Delete("P", std::nullopt) &&
                    db().Delete("DATA", std::nullopt);
         }},
        {"count nothing", [&] { return db().Count("DATA", std::nullopt, std::nullopt, 0) == 0; }},
    };
    for (int round = 0; round < 3; ++round)
        for (const auto& step : steps) EXPECT_TRUE(step.run()) << step.step << ", round " << round;
    EXPECT_EQ(LogCount("FOREIGN KEY constraint failed"), 3u);
    EXPECT_EQ(Sqlite3(file(), "SELECT count(*) FROM DATA"), "0");
    EXPECT_TRUE(db().Close()) << "every kept statement is finalized before the connection closes";
}

TEST_F(CoreDataBaseTest, KeptStatementsFollowATableDroppedAndCreatedAgain) {
    const DB::DbCondition byName{"name", DB::DbCondition::Equal, std::string("z")};
    ASSERT_TRUE(db().Set("DATA", {{"name", std::string("z")}, {"value", std::string("old")}}, std::nullopt, nullptr));
    ASSERT_NE(db().Get("DATA", byName, std::nullopt, 0), nullptr);
    ASSERT_EQ(db().Count("DATA", std::nullopt, std::nullopt, 0), 1u);

    // Another connection drops the table and creates it again with the columns in another order.
    Sqlite3(file(),
            "DROP TABLE DATA; CREATE TABLE DATA (value TEXT NOT NULL, name TEXT NOT NULL UNIQUE, "
            "id INTEGER PRIMARY KEY); INSERT INTO DATA (name, value) VALUES ('y', 'new')");
    EXPECT_EQ(db().Get("DATA", byName, std::nullopt, 0), nullptr);
    EXPECT_EQ(db().Count("DATA", std::nullopt, std::nullopt, 0), 1u);
    ASSERT_TRUE(db().Set("DATA", {{"name", std::string("z")}, {"value", std::string("again")}}, std::nullopt, nullptr));
    EXPECT_EQ(Sqlite3(file(), "SELECT value FROM DATA WHERE name = 'z'"), "again");
    EXPECT_EQ(db().Count("DATA", std::nullopt, std::nullopt, 0), 2u);

    EXPECT_TRUE(db().TruncateTable("DATA"));
    EXPECT_EQ(db().Count("DATA", std::nullopt, std::nullopt, 0), 0u);
    ASSERT_TRUE(db().Set("DATA", {{"name", std::string("z")}, {"value", std::string("after")}}, std::nullopt, nullptr));
    EXPECT_EQ(db().Count("DATA", std::nullopt, std::nullopt, 0), 1u);
    EXPECT_TRUE(db().TruncateTable("DATA"));
    EXPECT_EQ(db().Count("DATA", std::nullopt, std::nullopt, 0), 0u);
}

TEST_F(CoreDataBaseTest, CloseOpenAndResetWithKeptStatements) {
    const DB::DbCondition byName{"name", DB::DbCondition::Equal, std::string("a")};
    const auto roundTrip = [&](const std::string& text) {
        return db().Set("DATA", {{"name", std::string("a")}, {"value", text}}, std::nullopt, nullptr) &&
               db().Get("DATA", byName, std::nullopt, 0) != nullptr &&
               db().Count("DATA", std::nullopt, std::nullopt, 0) == 1;
    };
    ASSERT_TRUE(roundTrip("1"));
    ASSERT_TRUE(db().Close());
    ASSERT_TRUE(db().Open());
    EXPECT_TRUE(roundTrip("2"));
    EXPECT_EQ(Sqlite3(file(), "SELECT value FROM DATA"), "2");

    ASSERT_TRUE(db().ResetDbFile());
    EXPECT_FALSE(std::filesystem::exists(file()));
    Korvel::Common::V2::DataBase::OpenDataBase(file().string());
    ASSERT_TRUE(db().Open());
    DB::TableDefinition data("DATA");
    data.columns = {
        {"id", DB::DbType::Integer, false}, {"name", DB::DbType::Text, false}, {"value", DB::DbType::Text, false}};
    data.constraints = {{"id", DB::ConstraintType::PrimaryKey, "", {"id"}, {}}};
    ASSERT_TRUE(db().CreateTable(data));
    EXPECT_TRUE(roundTrip("3"));
    EXPECT_EQ(Sqlite3(file(), "SELECT value FROM DATA"), "3");
    EXPECT_EQ(LogCount("Failed to close database"), 0u);
}

TEST_F(CoreDataBaseTest, ConcurrentCallersGetTheirOwnResults) {
    ASSERT_TRUE(db().ChangeJournalMode());
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                const std::string name = std::to_string(t) + "-" + std::to_string(i);
                if (!db().Set("DATA", {{"name", name}, {"value", name}}, std::nullopt, nullptr)) ++wrong;
                const auto found =
                    db().Get("DATA", DB::DbCondition{"name", DB::DbCondition::Equal, name}, std::nullopt, 0);
                if (found == nullptr || found->rows.size() != 1 || found->rows[0][2] != DB::DbValue(name)) ++wrong;
                if (db().Count("DATA", std::nullopt, std::nullopt, 0) < static_cast<std::uint64_t>(i + 1)) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(Sqlite3(file(), "SELECT count(DISTINCT value) FROM DATA"), "100");
}

}  // namespace
