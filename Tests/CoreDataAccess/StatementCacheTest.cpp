#include "CORE/DataAccess/Private/StatementCache.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using Korvel::CORE::StatementCache;
using Korvel::Testing::TestRoot;

// A SQLite file of the test root with a table T of the numbers 1, 2 and 3.
class StatementCacheTest : public ::testing::Test {
protected:
    StatementCacheTest() {
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &connection,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(connection, "CREATE TABLE T (n INTEGER); INSERT INTO T VALUES (1), (2), (3);", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
    }
    ~StatementCacheTest() override { sqlite3_close_v2(connection); }

    sqlite3_stmt* Prepare(const std::string& text) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(connection, text.c_str(), -1, &statement, nullptr), SQLITE_OK) << text;
        return statement;
    }
    // Statements of the connection not finalized.
    int Unfinalized() {
        int count = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(connection, nullptr); s != nullptr;
             s = sqlite3_next_stmt(connection, s))
            ++count;
        return count;
    }
    // The numbers a statement yields from where it stands.
    static std::vector<int> Rows(sqlite3_stmt* statement) {
        std::vector<int> rows;
        while (sqlite3_step(statement) == SQLITE_ROW) rows.push_back(sqlite3_column_int(statement, 0));
        return rows;
    }

    TestRoot root;
    std::string file = (root.Root() / "cache.sqlite3").string();
    sqlite3* connection = nullptr;
};

TEST(StatementCacheReusableTest, OnlyPlainReadsWritesAndTransactionControlAreKept) {
    const struct {
        const char* text;
        bool reusable;
    } cases[] = {
        {"SELECT * FROM T WHERE n = ?", true},
        {"  select rowid FROM T", true},
        {"INSERT OR REPLACE INTO T (n) VALUES (?)", true},
        {"UPDATE T SET n = ? WHERE n = ?", true},
        {"DELETE FROM T ; ", true},
        {"REPLACE INTO T (n) VALUES (1)", true},
        {"BEGIN", true},
        {"COMMIT", true},
        {"ROLLBACK", true},
        {"END", true},
        {" PRAGMA table_info(T);", false},
        {"pragma integrity_check;", false},
        {"CREATE TABLE IF NOT EXISTS T (n INTEGER)", false},
        {"CREATE VIEW IF NOT EXISTS V AS SELECT n FROM T", false},
        {"DROP TABLE T", false},
        {"ATTACH DATABASE ? AS legacy", false},
        {"DETACH DATABASE 'legacy'", false},
        {"SELECTED", false},
        {"", false},
        {"   ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(StatementCache::Reusable(c.text), c.reusable) << c.text;
}

TEST_F(StatementCacheTest, AStatementStoppedMidwayComesBackResetWithoutBindingsAndHoldsNoRead) {
    const std::string text = "SELECT n FROM T WHERE n >= ? ORDER BY n";
    StatementCache cache;
    EXPECT_EQ(cache.Take(text), nullptr);
    sqlite3_stmt* statement = Prepare(text);
    ASSERT_EQ(sqlite3_bind_int(statement, 1, 2), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);  // stopped after the first row
    cache.Keep(text, statement);
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_FALSE(sqlite3_stmt_busy(statement));

    // No read of the file is left open: another connection may write at once.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(writer, "INSERT INTO T VALUES (4)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);

    ASSERT_EQ(cache.Take(text), statement);
    EXPECT_EQ(cache.Take(text), nullptr) << "a taken statement is out of the cache";
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_EQ(Rows(statement), std::vector<int>{}) << "the old binding was cleared (n >= NULL)";
    sqlite3_reset(statement);
    ASSERT_EQ(sqlite3_bind_int(statement, 1, 2), SQLITE_OK);
    EXPECT_EQ(Rows(statement), (std::vector<int>{2, 3, 4}));
    cache.Keep(text, statement);
    EXPECT_EQ(Unfinalized(), 1);
}

TEST_F(StatementCacheTest, ASecondStatementOfOneTextIsFinalized) {
    const std::string text = "SELECT n FROM T";
    StatementCache cache;
    sqlite3_stmt* first = Prepare(text);
    sqlite3_stmt* second = Prepare(text);
    cache.Keep(text, first);
    cache.Keep(text, second);
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_EQ(Unfinalized(), 1);
    EXPECT_EQ(cache.Take(text), first);
    cache.Keep(text, first);
}

TEST_F(StatementCacheTest, BeyondItsCapacityTheLeastRecentlyKeptIsFinalized) {
    StatementCache cache(2);
    const std::string a = "SELECT 1", b = "SELECT 2", c = "SELECT 3", d = "SELECT 4";
    cache.Keep(a, Prepare(a));
    cache.Keep(b, Prepare(b));
    cache.Keep(a, cache.Take(a));  // a is now the most recent
    cache.Keep(c, Prepare(c));     // b goes
    EXPECT_EQ(Unfinalized(), 2);
    EXPECT_EQ(cache.Take(b), nullptr);

    // A statement taken out while its entry is dropped comes back as a new entry.
    sqlite3_stmt* taken = cache.Take(a);
    ASSERT_NE(taken, nullptr);
    cache.Keep(d, Prepare(d));  // drops a, the least recent (taken: nothing to finalize)
    cache.Keep(b, Prepare(b));
    cache.Keep(a, taken);
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_EQ(Unfinalized(), 2);
    sqlite3_stmt* back = cache.Take(a);
    ASSERT_EQ(back, taken);
    EXPECT_EQ(Rows(back), std::vector<int>{1});
    cache.Keep(a, back);
}

TEST_F(StatementCacheTest, ClearFinalizesEveryKeptStatementSoTheConnectionCloses) {
    StatementCache cache;
    for (const std::string text : {"SELECT 1", "SELECT n FROM T", "BEGIN", "COMMIT"}) cache.Keep(text, Prepare(text));
    EXPECT_EQ(cache.Size(), 4u);
    EXPECT_EQ(sqlite3_close(connection), SQLITE_BUSY);
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_EQ(cache.Take("SELECT 1"), nullptr);
    EXPECT_EQ(sqlite3_close(connection), SQLITE_OK);
    connection = nullptr;
}

TEST_F(StatementCacheTest, ThreadsOfOneTextNeverShareAStatement) {
    const std::string text = "SELECT ?";
    StatementCache cache;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                sqlite3_stmt* statement = cache.Take(text);
                if (statement == nullptr) statement = Prepare(text);
                const int mine = t * 1000 + i;
                sqlite3_bind_int(statement, 1, mine);
                if (sqlite3_step(statement) != SQLITE_ROW || sqlite3_column_int(statement, 0) != mine) ++wrong;
                cache.Keep(text, statement);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_EQ(Unfinalized(), 1);
}

}  // namespace
