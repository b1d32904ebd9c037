#pragma once

#include "Base/Common/DataAccess/SentenceValue.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace soci {
class connection_pool;
}

namespace Korvel::Common::V2 {

/// One unit of work on the process's single pooled database connection: while it lives it holds
/// the connection, one transaction and the process-wide database lock; without Commit everything
/// it did is rolled back. A thread holds at most one: a second one throws std::logic_error.
class DataBase {
public:
    /// Leases the connection (waits while another thread holds it), begins the transaction, takes
    /// the lock. Throws when the database is not open, or when this thread already holds one.
    DataBase();
    /// Releases the lock, rolls back unless committed, gives the connection back.
    ~DataBase();
    DataBase(const DataBase&) = delete;
    DataBase& operator=(const DataBase&) = delete;

    /// Runs one statement whose values are named "{n}" or "%n%" (n from 1; quoted as "'{n}'" they
    /// bind as text) and returns its rows. Busy or locked attempts are retried up to 21 times,
    /// sleeping 333 ms times the attempt number; other errors fail at once. Throws std::runtime_error
    /// with the database's message when the statement failed.
    SentenceRows ExecuteSentence(const std::string& sentence, const std::vector<SentenceValue>& values = {});
    /// Commits the transaction; later statements commit one by one.
    void Commit();
    /// Rolls the transaction back.
    void Rollback();

    /// Opens the pooled connection on the file at `path` (created when missing), foreign keys on.
    /// Failures are logged, not thrown; a second call while open only warns.
    static void OpenDataBase(const std::string& path);
    /// True when "pragma integrity_check" answers "ok"; false also when the file is not a database
    /// or is corrupt. Other failures throw.
    static bool CheckIntegrity();
    /// Switches the file to write-ahead logging; true when the answer is "wal". Call only while no
    /// unit of work is alive.
    static bool ChangeJournalMode();
    /// Closes the pooled connection; true on success. Call only while no unit of work is alive.
    static bool Close();
    /// Stores the database path.
    static void SetConnection(const std::string& path);
    /// The database path given to OpenDataBase.
    static std::string GetConnectionString();
    /// True between a successful OpenDataBase and Close.
    static bool IsInitialized();

    /// Attempts of a statement that keeps failing with a busy or locked database.
    static constexpr int MAX_ATTEMPTS = 21;
    /// Sleep after a failed attempt, times the attempt number (0-based).
    static constexpr int RETRY_STEP_MS = 333;

private:
    static soci::connection_pool& GetPool();
    static std::mutex& GetMutex();
    static void EnableForeignKeys();
    SentenceRows RunOnce(const std::string& sentence, const std::vector<SentenceValue>& values);

    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Korvel::Common::V2
