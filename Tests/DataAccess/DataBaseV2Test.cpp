#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/SqlIdentifier.h"
#include "Base/Common/Platform/Host/HostClock.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using namespace Korvel::Testing;
using Korvel::Common::V2::DataBase;
using Korvel::Common::V2::SentenceNull;
using Korvel::Common::V2::SentenceValue;
using namespace std::chrono_literals;

class DataBaseV2Test : public ::testing::Test {
protected:
    std::string CountOf(const std::string& table) {
        DataBase unit;
        return std::get<std::string>(unit.ExecuteSentence("SELECT count(*) FROM " + table).at(0).at(0));
    }

    void CreateTable(const std::string& sql) {
        DataBase unit;
        unit.ExecuteSentence(sql);
        unit.Commit();
    }

    TestRoot root;
    int logging = (LogAtLevel(7), 0);
    OpenDataBaseV2 database{root};
};

TEST_F(DataBaseV2Test, OpenLogsSuccessAndASecondOpenOnlyWarns) {
    ASSERT_TRUE(DataBase::IsInitialized());
    EXPECT_EQ(DataBase::GetConnectionString(), database.path.string());
    ASSERT_EQ(FindLogLines(root.LogFile(), "Data Base V2 open successful").size(), 1u);

    DataBase::OpenDataBase((root.Root() / "other.sqlite3").string());
    const auto warnings = FindLogLines(root.LogFile(), "Data Base V2 is already initialized");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, "WRN");
    EXPECT_EQ(DataBase::GetConnectionString(), database.path.string());
    EXPECT_FALSE(std::filesystem::exists(root.Root() / "other.sqlite3"));

    ASSERT_TRUE(DataBase::Close());
    EXPECT_THROW(DataBase{}, std::exception);
    DataBase::OpenDataBase(database.path.string());
    CreateTable("CREATE TABLE T (x INTEGER)");
    EXPECT_EQ(CountOf("T"), "0");
}

TEST_F(DataBaseV2Test, OnlyCommittedWorkStays) {
    CreateTable("CREATE TABLE T (x INTEGER)");
    {
        DataBase unit;
        unit.ExecuteSentence("INSERT INTO T VALUES ({1})", {1});
    }
    EXPECT_EQ(CountOf("T"), "0");
    try {
        DataBase unit;
        unit.ExecuteSentence("INSERT INTO T VALUES ({1})", {2});
        throw std::runtime_error("leaves the scope");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(CountOf("T"), "0");
    {
        DataBase unit;
        unit.ExecuteSentence("INSERT INTO T VALUES ({1})", {3});
        unit.Commit();
        EXPECT_THROW(unit.Commit(), std::exception);
        // After the end of the transaction statements commit one by one.
        unit.ExecuteSentence("INSERT INTO T VALUES ({1})", {4});
    }
    EXPECT_EQ(CountOf("T"), "2");
    EXPECT_EQ(Sqlite3(database.path, "SELECT group_concat(x) FROM T"), "3,4");
}

TEST_F(DataBaseV2Test, UnitsOfWorkOfTwoThreadsRunOneAfterTheOther) {
    std::mutex mutex;
    std::condition_variable changed;
    bool secondStarted = false;
    std::atomic<bool> firstReleased{false};
    std::atomic<bool> secondSawRelease{false};

    auto first = std::make_unique<DataBase>();
    std::thread second([&] {
        {
            std::lock_guard lock(mutex);
            secondStarted = true;
        }
        changed.notify_all();
        DataBase unit;
        secondSawRelease = firstReleased.load();
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return secondStarted; }));
        // Give the second thread time to block on the lease.
        changed.wait_for(lock, 100ms, [] { return false; });
    }
    firstReleased = true;
    first.reset();
    second.join();
    EXPECT_TRUE(secondSawRelease);
}

TEST_F(DataBaseV2Test, ASecondUnitOfWorkOnOneThreadFailsAtOnce) {
    DataBase unit;
    EXPECT_THROW(DataBase{}, std::logic_error);
    EXPECT_THROW(DataBase::CheckIntegrity(), std::logic_error);
    EXPECT_EQ(FindLogLines(root.LogFile(), "would wait for ever").size(), 2u);
    unit.ExecuteSentence("SELECT 1");
}

TEST_F(DataBaseV2Test, ColumnKindsDecideTheValues) {
    CreateTable(
        "CREATE TABLE K (t TEXT, v VARCHAR(20), i INTEGER, b BIGINT, u UNSIGNED BIG INT, r REAL, d DATETIME, n TEXT)");
    {
        DataBase unit;
        unit.ExecuteSentence("INSERT INTO K VALUES ('{1}', {2}, {3}, {4}, {5}, {6}, {7}, NULL)",
                             {std::string("a"), std::string("b"), 7, std::int64_t{1} << 40, std::uint64_t{5}, 1.5,
                              std::string("2024-01-01 10:00:00")});
        unit.ExecuteSentence("INSERT INTO K (t) VALUES ('x'), ('y')");
        unit.Commit();
    }
    DataBase unit;
    const auto rows = unit.ExecuteSentence("SELECT t, v, i, b, u, r, d, n, count(*) OVER () FROM K WHERE i = {1}", {7});
    ASSERT_EQ(rows.size(), 1u);
    const auto& row = rows[0];
    ASSERT_EQ(row.size(), 9u);
    EXPECT_EQ(row[0], SentenceValue(std::string("a")));
    EXPECT_EQ(row[1], SentenceValue(std::string("b")));
    EXPECT_EQ(row[2], SentenceValue(std::int32_t{7}));
    EXPECT_EQ(row[3], SentenceValue(std::int64_t{1} << 40));
    EXPECT_EQ(row[4], SentenceValue(std::uint64_t{5}));
    EXPECT_EQ(row[5], SentenceValue(1.5));
    EXPECT_EQ(row[6], SentenceValue(std::int32_t{0}));  // DATETIME reads as 0
    EXPECT_EQ(row[7], SentenceValue(SentenceNull{}));
    EXPECT_EQ(row[8], SentenceValue(std::string("1")));  // expressions arrive as text

    EXPECT_EQ(unit.ExecuteSentence("SELECT count(*) FROM K")[0][0], SentenceValue(std::string("3")));
    EXPECT_EQ(unit.ExecuteSentence("SELECT n FROM K WHERE t = 'x'")[0][0], SentenceValue(SentenceNull{}));
}

TEST_F(DataBaseV2Test, PlaceholdersBindByPosition) {
    CreateTable("CREATE TABLE P (a, b, c)");
    DataBase unit;
    unit.ExecuteSentence("INSERT INTO P VALUES ({2}, %1%, {2})", {std::string("one"), 2});
    unit.ExecuteSentence("INSERT INTO P VALUES ('{1}', '%2%', {3})", {5, 2.5, std::string("it's")});
    const auto rows =
        unit.ExecuteSentence("SELECT typeof(a) || ':' || a, typeof(b) || ':' || b, typeof(c) || ':' || c FROM P");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (Korvel::Common::V2::SentenceRow{std::string("integer:2"), std::string("text:one"),
                                                        std::string("integer:2")}));
    EXPECT_EQ(rows[1], (Korvel::Common::V2::SentenceRow{std::string("text:5"), std::string("text:2.5"),
                                                        std::string("text:it's")}));
    // A quoted placeholder compares like a quoted literal.
    EXPECT_EQ(unit.ExecuteSentence("SELECT count(*) FROM P WHERE a = '{1}'", {5})[0][0],
              SentenceValue(std::string("1")));
}

TEST_F(DataBaseV2Test, BadPlaceholdersFailAtOnceLikeADatabaseError) {
    CreateTable("CREATE TABLE P (a, b)");
    struct Case {
        std::string sentence;
        std::vector<SentenceValue> values;
    };
    const std::vector<Case> cases{
        {"INSERT INTO P VALUES ({1}, {2})", {1}},
        {"INSERT INTO P VALUES ({1}, {1})", {1, 2}},
        {"INSERT INTO P VALUES ('a{1}b', 1)", {1}},
        {"INSERT INTO P VALUES ({0}, 1)", {1}},
        {"INSERT INTO P VALUES (1, 2); DROP TABLE P", {}},
        {"INSERT INTO NOPE VALUES (1)", {}},
        {"INSERT INTO P VALUES (1)", {}},
    };
    for (const auto& test : cases) {
        DataBase unit;
        EXPECT_THROW(unit.ExecuteSentence(test.sentence, test.values), std::runtime_error) << test.sentence;
    }
    EXPECT_TRUE(root.sleeper->Sleeps().empty());
    EXPECT_EQ(FindLogLines(root.LogFile(), "Unable to Insert scheduled_inventory_id: ").size(), cases.size());
    EXPECT_EQ(CountOf("P"), "0");
}

TEST_F(DataBaseV2Test, HostileTextIsStoredVerbatim) {
    CreateTable("CREATE TABLE DATA (name TEXT, value TEXT)");
    const std::string hostile = "x'); DROP TABLE DATA;-- \"{1}\" %2%";
    {
        DataBase unit;
        unit.ExecuteSentence("INSERT INTO DATA VALUES ('{1}', {2})", {std::string("k"), hostile});
        unit.Commit();
    }
    DataBase unit;
    EXPECT_EQ(unit.ExecuteSentence("SELECT value FROM DATA WHERE name = '{1}'", {std::string("k")})[0][0],
              SentenceValue(hostile));
    EXPECT_EQ(Sqlite3(database.path, "SELECT value FROM DATA"), hostile);
}

TEST_F(DataBaseV2Test, CallerNamedIdentifiersAreQuoted) {
    const std::string table = Korvel::Common::QuoteSqlIdentifier("we\"ird");
    EXPECT_EQ(table, "\"we\"\"ird\"");
    CreateTable("CREATE TABLE " + table + " (x)");
    {
        DataBase unit;
        unit.ExecuteSentence("INSERT INTO " + table + " VALUES ({1})", {1});
        unit.Commit();
    }
    EXPECT_EQ(CountOf(table), "1");
    EXPECT_EQ(Sqlite3(database.path, "SELECT name FROM sqlite_master"), "we\"ird");
}

// Holds an exclusive lock on the file from a second connection, so statements see SQLITE_BUSY.
class ExclusiveHolder {
public:
    explicit ExclusiveHolder(const std::filesystem::path& file) {
        sqlite3_open(file.c_str(), &_db);
        EXPECT_EQ(sqlite3_exec(_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~ExclusiveHolder() { Release(); }
    void Release() {
        if (_db == nullptr) return;
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(_db);
        _db = nullptr;
    }

private:
    sqlite3* _db = nullptr;
};

// Runs a callback on the n-th sleep (1-based) and records every sleep.
class CallbackSleeper : public Korvel::Common::Platform::ISleeper {
public:
    CallbackSleeper(int on, std::function<void()> callback) : _on(on), _callback(std::move(callback)) {}
    void SleepFor(std::chrono::milliseconds duration) override {
        sleeps.push_back(duration);
        if (static_cast<int>(sleeps.size()) == _on) _callback();
    }
    std::vector<std::chrono::milliseconds> sleeps;

private:
    int _on;
    std::function<void()> _callback;
};

TEST_F(DataBaseV2Test, ABusyStatementIsTried21TimesThenThrows) {
    CreateTable("CREATE TABLE T (x)");
    ExclusiveHolder holder(database.path);
    {
        DataBase unit;
        EXPECT_THROW(unit.ExecuteSentence("INSERT INTO T VALUES (1)"), std::runtime_error);
    }
    const auto sleeps = root.sleeper->Sleeps();
    ASSERT_EQ(sleeps.size(), 21u);
    std::chrono::milliseconds total{0};
    for (std::size_t i = 0; i < sleeps.size(); ++i) {
        EXPECT_EQ(sleeps[i], std::chrono::milliseconds(333 * i));
        total += sleeps[i];
    }
    EXPECT_EQ(total, 69930ms);
    for (int i = 0; i <= 20; ++i)
        EXPECT_EQ(FindLogLines(root.LogFile(), "Try [" + std::to_string(i) + "]").size(), 1u) << i;
    const auto final = FindLogLines(root.LogFile(), "Unable to Insert scheduled_inventory_id: ");
    ASSERT_EQ(final.size(), 1u);
    EXPECT_EQ(final[0].level, "ERR");
    EXPECT_NE(final[0].message.find("locked"), std::string::npos);
    holder.Release();
    EXPECT_EQ(CountOf("T"), "0");
}

TEST_F(DataBaseV2Test, ALockHeldByTheSqliteToolMakesEveryAttemptBusy) {
    CreateTable("CREATE TABLE T (x)");
    // The sqlite3 tool holds BEGIN EXCLUSIVE until the marker goes (at most about 10 s).
    const auto marker = root.Root() / "holding";
    const std::string wait = ".shell touch '" + marker.string() + "'; i=0; while [ -e '" + marker.string() +
                             "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done";
    Korvel::Common::Platform::Host::HostCommandRunner host;
    ASSERT_TRUE(host.Start(
        {"sqlite3", {database.path.string(), "BEGIN EXCLUSIVE", wait, "ROLLBACK"}, std::nullopt, std::nullopt}));
    Korvel::Common::Platform::Host::HostSleeper real;
    for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i) real.SleepFor(25ms);
    ASSERT_TRUE(std::filesystem::exists(marker));
    {
        DataBase unit;
        EXPECT_THROW(unit.ExecuteSentence("INSERT INTO T VALUES (1)"), std::runtime_error);
    }
    std::filesystem::remove(marker);
    EXPECT_EQ(root.sleeper->Sleeps().size(), 21u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Try [20]").size(), 1u);
}

TEST_F(DataBaseV2Test, ABusyStatementThatRecoversLogsTheSuccessFromTheThirdAttempt) {
    CreateTable("CREATE TABLE T (x)");
    for (const int failures : {1, 2}) {
        ExclusiveHolder holder(database.path);
        auto sleeper = std::make_shared<CallbackSleeper>(failures, [&] { holder.Release(); });
        auto services = Korvel::Common::Platform::Current();
        services.sleeper = sleeper;
        Korvel::Common::Platform::Replace(services);
        {
            DataBase unit;
            unit.ExecuteSentence("INSERT INTO T VALUES ({1})", {failures});
            unit.Commit();
        }
        EXPECT_EQ(sleeper->sleeps.size(), static_cast<std::size_t>(failures));
    }
    EXPECT_EQ(CountOf("T"), "2");
    EXPECT_TRUE(FindLogLines(root.LogFile(), "Try [1]: Success").empty());
    EXPECT_EQ(FindLogLines(root.LogFile(), "Try [2]: Success").size(), 1u);
}

TEST_F(DataBaseV2Test, WalModeKeepsItsCompanionsWhileOpen) {
    CreateTable("CREATE TABLE T (x)");
    ASSERT_TRUE(DataBase::ChangeJournalMode());
    {
        DataBase unit;
        unit.ExecuteSentence("INSERT INTO T VALUES (1)");
        unit.Commit();
    }
    EXPECT_TRUE(std::filesystem::exists(database.path.string() + "-wal"));
    EXPECT_TRUE(std::filesystem::exists(database.path.string() + "-shm"));
    EXPECT_EQ(Sqlite3(database.path, "PRAGMA journal_mode"), "wal");
}

TEST_F(DataBaseV2Test, IntegrityCheckTellsSoundFilesFromDamagedOnes) {
    CreateTable("CREATE TABLE T (x TEXT)");
    {
        DataBase unit;
        unit.ExecuteSentence("CREATE INDEX T_x ON T (x)");
        for (int i = 0; i < 400; ++i)
            unit.ExecuteSentence("INSERT INTO T VALUES ({1})", {std::string(100, 'a' + i % 26) + std::to_string(i)});
        unit.Commit();
    }
    EXPECT_TRUE(DataBase::CheckIntegrity());
    ASSERT_TRUE(DataBase::Close());

    // Damage the pages after the schema page.
    const auto size = std::filesystem::file_size(database.path);
    ASSERT_GT(size, 8192u);
    {
        std::fstream file(database.path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096 + 16);
        const std::string junk(size / 2, '\x5a');
        file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    DataBase::OpenDataBase(database.path.string());
    EXPECT_FALSE(DataBase::CheckIntegrity());
    ASSERT_TRUE(DataBase::Close());

    // Not a database at all: the check answers false instead of throwing.
    WriteFile(database.path, std::string(4096, '\x17') + "random header bytes");
    DataBase::OpenDataBase(database.path.string());
    EXPECT_FALSE(DataBase::CheckIntegrity());
}

// The rows a reader receives, copied as it is told to.
Korvel::Common::V2::SentenceRows ReadAll(DataBase& unit, const std::string& sentence,
                                         const std::vector<SentenceValue>& values = {}) {
    Korvel::Common::V2::SentenceRows rows;
    unit.ReadSentence(sentence, values, [&](const Korvel::Common::V2::SentenceRow& row) {
        rows.push_back(row);
        return true;
    });
    return rows;
}

TEST_F(DataBaseV2Test, ReadSentenceHandsOverTheRowsAndValuesOfExecuteSentence) {
    CreateTable("CREATE TABLE R (id INTEGER PRIMARY KEY, t TEXT, i INTEGER, b BIGINT, r REAL, n TEXT)");
    CreateTable("CREATE TABLE EMPTY (x INTEGER)");
    {
        DataBase unit;
        for (int i = 1; i <= 40; ++i)
            unit.ExecuteSentence(
                "INSERT INTO R (t, i, b, r, n) VALUES ({1}, {2}, {3}, {4}, CASE WHEN {5} THEN NULL ELSE 'n' END)",
                {std::string("text of row ") + std::to_string(i), 40 - i, (std::int64_t{1} << 40) + i, i / 4.0,
                 i % 3 == 0 ? 1 : 0});
        unit.Commit();
    }
    struct Case {
        std::string sentence;
        std::vector<SentenceValue> values;
        std::size_t rows;
    };
    const std::vector<Case> cases{
        {"SELECT id, t, i, b, r, n FROM R", {}, 40},
        {"SELECT * FROM R WHERE i < {1} AND t LIKE {2}", {10, std::string("text of row 3%")}, 9},
        {"SELECT t, r FROM R ORDER BY i ASC, id DESC", {}, 40},
        {"SELECT id, n FROM R ORDER BY b DESC LIMIT {1}", {5}, 5},
        {"SELECT n FROM R WHERE n IS NULL", {}, 13},
        {"SELECT x FROM EMPTY", {}, 0},
        {"SELECT count(*), max(b) FROM R", {}, 1},
    };
    for (const auto& test : cases) {
        DataBase unit;
        const auto expected = unit.ExecuteSentence(test.sentence, test.values);
        EXPECT_EQ(expected.size(), test.rows) << test.sentence;
        EXPECT_EQ(ReadAll(unit, test.sentence, test.values), expected) << test.sentence;
    }
    DataBase unit;
    const auto rows = ReadAll(unit, "SELECT t, i, b, r, n FROM R WHERE id = {1}", {3});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Korvel::Common::V2::SentenceRow{std::string("text of row 3"), std::int32_t{37},
                                                        (std::int64_t{1} << 40) + 3, 0.75, SentenceNull{}}));
    EXPECT_TRUE(root.sleeper->Sleeps().empty());
}

TEST_F(DataBaseV2Test, AReaderThatAnswersFalseStopsTheReadAndTheUnitOfWorkGoesOn) {
    CreateTable("CREATE TABLE T (x INTEGER)");
    {
        DataBase unit;
        for (int i = 1; i <= 10; ++i) unit.ExecuteSentence("INSERT INTO T VALUES ({1})", {i});
        std::vector<std::int32_t> seen;
        unit.ReadSentence("SELECT x FROM T ORDER BY x", {}, [&](const Korvel::Common::V2::SentenceRow& row) {
            seen.push_back(std::get<std::int32_t>(row.at(0)));
            return seen.size() < 3;
        });
        EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 3}));
        unit.ExecuteSentence("DELETE FROM T WHERE x > {1}", {5});
        unit.Commit();
    }
    EXPECT_EQ(Sqlite3(database.path, "SELECT group_concat(x) FROM T"), "1,2,3,4,5");
}

TEST_F(DataBaseV2Test, AFailingReadIsReportedAsExecuteSentenceReportsIt) {
    CreateTable("CREATE TABLE T (x INTEGER)");
    {
        DataBase unit;
        unit.ExecuteSentence("INSERT INTO T VALUES (1), (2), (3)");
        unit.Commit();
    }
    struct Case {
        std::string sentence;
        std::string message;  // part of the database's message
        std::size_t rowsBeforeFailure;
    };
    const std::vector<Case> cases{
        {"SELECT x FROM MISSING_TABLE", "no such table: MISSING_TABLE", 0},
        {"SELECT x FROM T WHERE x = {1}", "", 0},  // a placeholder without a value
        // The third row overflows: the reader has seen two rows when the statement fails.
        {"SELECT CASE WHEN x < 3 THEN x ELSE abs(-9223372036854775807 - 1) END FROM T", "integer overflow", 2},
    };
    for (const auto& test : cases) {
        std::string executed;
        std::string read;
        std::size_t rows = 0;
        DataBase unit;
        try {
            unit.ExecuteSentence(test.sentence);
        } catch (const std::runtime_error& error) {
            executed = error.what();
        }
        try {
            unit.ReadSentence(test.sentence, {}, [&](const Korvel::Common::V2::SentenceRow&) { return ++rows > 0; });
        } catch (const std::runtime_error& error) {
            read = error.what();
        }
        EXPECT_FALSE(read.empty()) << test.sentence;
        EXPECT_EQ(read, executed) << test.sentence;
        EXPECT_NE(read.find(test.message), std::string::npos) << read;
        EXPECT_EQ(rows, test.rowsBeforeFailure) << test.sentence;
        // Each of the two calls logged the same three lines, each under its own name.
        EXPECT_EQ(FindLogLines(root.LogFile(), "Unable execute query: " + read).size(), 2u) << test.sentence;
        const auto final = FindLogLines(root.LogFile(), "Unable to Insert scheduled_inventory_id: " + read);
        ASSERT_EQ(final.size(), 2u) << test.sentence;
        EXPECT_EQ(final[0].level, "ERR");
        EXPECT_EQ(final[1].level, "ERR");
        EXPECT_TRUE(final[0].function.starts_with("ExecuteSentence@")) << final[0].function;
        EXPECT_TRUE(final[1].function.starts_with("ReadSentence@")) << final[1].function;
    }
    EXPECT_EQ(FindLogLines(root.LogFile(), "Try [0]").size(), 2 * cases.size());
    EXPECT_TRUE(root.sleeper->Sleeps().empty());
}

TEST_F(DataBaseV2Test, ABusyReadIsTriedAsOftenAsABusyStatement) {
    CreateTable("CREATE TABLE T (x)");
    ExclusiveHolder holder(database.path);
    std::size_t rows = 0;
    {
        DataBase unit;
        EXPECT_THROW(unit.ReadSentence("SELECT x FROM T", {},
                                       [&](const Korvel::Common::V2::SentenceRow&) { return ++rows > 0; }),
                     std::runtime_error);
    }
    EXPECT_EQ(rows, 0u);
    EXPECT_EQ(root.sleeper->Sleeps().size(), 21u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Try [20]").size(), 1u);
    EXPECT_EQ(FindLogLines(root.LogFile(), "Unable to Insert scheduled_inventory_id: ").size(), 1u);
}

TEST_F(DataBaseV2Test, AnExceptionOfTheReaderLeavesUnchangedAndIsNotRetried) {
    struct ReaderError {
        int row;
    };
    CreateTable("CREATE TABLE T (x INTEGER)");
    {
        DataBase unit;
        unit.ExecuteSentence("INSERT INTO T VALUES (1), (2), (3)");
        int rows = 0;
        try {
            unit.ReadSentence("SELECT x FROM T", {}, [&](const Korvel::Common::V2::SentenceRow&) -> bool {
                if (++rows == 2) throw ReaderError{rows};
                return true;
            });
            ADD_FAILURE() << "the reader's exception did not arrive";
        } catch (const ReaderError& error) {
            EXPECT_EQ(error.row, 2);
        }
        EXPECT_EQ(rows, 2);
        // Also a standard exception of the reader is its own, not a failed statement.
        EXPECT_THROW(unit.ReadSentence("SELECT x FROM T", {},
                                       [](const Korvel::Common::V2::SentenceRow& row) {
                                           return std::get<std::string>(row.at(0)).empty();
                                       }),
                     std::bad_variant_access);
        EXPECT_TRUE(root.sleeper->Sleeps().empty());
        EXPECT_TRUE(FindLogLines(root.LogFile(), "Unable execute query: ").empty());
        unit.Commit();
    }
    EXPECT_EQ(CountOf("T"), "3");
}

}  // namespace
