#pragma once

#include "Base/Common/DataAccess/KontrelConfigurationInfo.h"
#include "Base/Common/DataAccess/SentenceValue.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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
    /// Receives one result row as it is stepped; the row's storage is reused for the next one, so
    /// keep a copy of what outlives the call. Returns false to stop the read.
    using RowReader = std::function<bool(const SentenceRow& row)>;
    /// Runs one statement as ExecuteSentence runs it (the same placeholders, value conversions,
    /// retries, log lines and exceptions) and hands each row to `reader` as it is stepped, without
    /// collecting the rows. A busy or locked attempt is retried only while no row has reached the
    /// reader; a later failure throws at once. An exception of the reader leaves unchanged.
    void ReadSentence(const std::string& sentence, const std::vector<SentenceValue>& values, const RowReader& reader);
    /// Runs one statement `count` times with `valueCount` values each, prepared once (for bulk
    /// inserts): `fill(i, values)` puts the values of run i into the reused vector. Busy or locked
    /// runs are retried as ExecuteSentence retries; throws std::runtime_error with the database's
    /// message at the first run that fails (the runs before it stay in the transaction).
    void ExecuteForEach(const std::string& sentence, std::size_t valueCount, std::size_t count,
                        const std::function<void(std::size_t, std::vector<SentenceValue>&)>& fill);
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

    // Table queries: each opens a unit of work of its own, so a thread that holds one never calls them.
    /// The stored profile's id: the text member "profile" of "MAIN_CONFIGURATION"; 0 when none.
    static std::int32_t GetProfileId();
    /// True when the stored profile's id equals "CORE_CURRENT_PROFILE_ID".
    static bool IsProfileUpdated();
    /// True only when "NOTIFICATION_SERVER_STATUS" holds 1.
    static bool IsEnableNotificationServer();
    /// The notification server's address; empty when none is stored or on error.
    static std::optional<std::string> NotificationServerUrl();
    /// True when the table has no rows; false when it has rows or could not be counted.
    static bool IsTableEmpty(const std::string& table);
    /// True when a table of that name exists.
    static bool ExistTable(const std::string& table);
    /// Deletes every row of the table; false (logged) on error.
    static bool ClearTable(const std::string& table);
    /// Stores an integer under `name` in "DATA"; false (logged) on error.
    static bool SetDataTable(const std::string& name, std::int32_t value);
    /// The leading number of the "DATA" value of `name`; 0 when none or on error.
    static std::int32_t GetDataTable(const std::string& name);
    /// The "DATA" value of `name`; empty when none or on error.
    static std::optional<std::string> GetOptionalStringDataTable(const std::string& name);
    /// Ids of the schedules of an action that have a text parameter with that name and value.
    static std::set<std::int32_t> GetSchedulesParameterIdsByActionCode(std::int32_t actionCode, const std::string& name,
                                                                       const std::string& value);
    /// Ids of the schedules that have a text parameter with that name and value.
    static std::set<std::int32_t> GetSchedulesParameterIds(const std::string& name, const std::string& value);
    /// True when every action code has at least one stored schedule (an empty list too).
    static bool CheckSchedulesActions(const std::vector<std::int32_t>& actionCodes);
    /// Deletes the rows of `table` whose `column` is one of `ids`; errors are logged.
    static void DeleteTabeIds(const std::string& table, const std::string& column, const std::set<std::int32_t>& ids);
    /// Deletes stored schedules by id (their parameters must be gone first).
    static void DeleteSchedulesIds(const std::set<std::int32_t>& ids);
    /// Deletes the parameters of the schedules with these ids.
    static void DeleteSchedulesParametersIds(const std::set<std::int32_t>& ids);
    /// Deletes every stored schedule; false (logged) on error.
    static bool CleanScheduler();
    /// The remote-control workstation agent's settings; empty when there is no row or on error.
    static std::optional<KontrelConfigurationInfo> GetKontrelInfo();

    /// Attempts of a statement that keeps failing with a busy or locked database.
    static constexpr int MAX_ATTEMPTS = 21;
    /// Sleep after a failed attempt, times the attempt number (0-based).
    static constexpr int RETRY_STEP_MS = 333;

private:
    static soci::connection_pool& GetPool();
    static std::mutex& GetMutex();
    static void EnableForeignKeys();
    /// Receives each row of an attempt (it may move the cells away); false stops the statement.
    using RowSink = std::function<bool(SentenceRow& row)>;
    /// One attempt of a statement: prepares, binds and steps it, each row to `sink`; `delivered`
    /// becomes true at the first row handed over.
    void RunOnce(const std::string& sentence, const std::vector<SentenceValue>& values, const RowSink& sink,
                 bool& delivered);
    /// The attempts of a statement with their sleeps and log lines, which name `operation`. After a
    /// row has been delivered an attempt is repeated only when `restart` is given (it forgets the
    /// rows delivered so far).
    void RunWithRetries(const char* operation, const std::string& sentence, const std::vector<SentenceValue>& values,
                        const RowSink& sink, const std::function<void()>& restart);

    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Korvel::Common::V2
