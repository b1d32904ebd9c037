#pragma once

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/IDataBase.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

struct sqlite3;

namespace Korvel::CORE {

struct Sentence;
class StatementCache;

/// The service's IDataBase over the agent database file, on a SQLite connection of its own. Each
/// operation holds the statement lock and a unit of work of the shared library, so that both layers
/// are serialised. Failures are logged and reported by the results.
class DataBase : public Common::IDataBase {
public:
    /// Cells of one result row as the engine's texts (empty for NULL); return false to stop.
    using RowHandler = std::function<bool(const std::vector<std::optional<std::string>>& row)>;

    /// Legacy versions below this one hold no data worth copying.
    static constexpr const char* MIN_VERSION = "9.5";
    static constexpr const char* BASE_VERSION = "9.";
    static constexpr int BUSY_TIMEOUT_MS = 2000;

    /// Stores the path; nothing is opened.
    explicit DataBase(std::string path);
    ~DataBase() override;
    DataBase(const DataBase&) = delete;
    DataBase& operator=(const DataBase&) = delete;

    /// Opens the file (creating it and its folder), busy timeout, foreign keys on.
    bool Open();
    /// Closes the connection; true when an open one was closed.
    bool Close();
    /// Write-ahead logging; true when the engine answers "wal".
    bool ChangeJournalMode();
    /// True when "pragma integrity_check" answers "ok".
    bool CheckIntegrity();
    /// Copies the data of the newest older agent database of the data folder, then deletes the old files.
    void MigrateLegacyData();
    /// Closes both connections and deletes the database file with its "-wal" and "-shm" companions.
    bool ResetDbFile();
    /// Removes a database file together with its "-wal" and "-shm" files (a new database beside an
    /// old write-ahead log would take its frames in). The companions stay while the file itself could
    /// not be removed. Returns the error of that removal; a missing file is no error.
    static std::error_code RemoveFiles(const std::string& path);
    /// The database path.
    std::string GetConnectionString() const { return _path; }

    bool CreateTable(const TableDefinition& definition) override;
    bool CreateView(const std::string& name, const std::string& query) override;
    bool Delete(const std::string& table, const Condition& condition) override;
    std::unique_ptr<DbResponseTable> Get(const std::string& table, const Condition& condition, const Ordering& ordering,
                                         std::uint64_t limit) override;
    std::unique_ptr<DbResponseTable> Get(const std::string& table, const std::vector<DbCondition>& conditions,
                                         DbLogicalExpresion expression, const Ordering& ordering,
                                         std::uint64_t limit) override;
    bool Set(const std::string& table, const DbValueMap& values, const Condition& condition,
             std::uint64_t* rowId) override;
    bool Set(std::vector<TransactionItem>& items) override;
    std::unique_ptr<std::vector<std::uint64_t>> InsertOnly(std::vector<TransactionItem>& items) override;
    bool Delete(std::vector<TransactionItem>& items) override;
    std::uint64_t Count(const std::string& table, const Condition& condition, const Ordering& ordering,
                        std::uint64_t limit) override;
    bool VerifyIfExistsTable(const std::string& name) override;
    bool TruncateTable(const std::string& name) override;

private:
    /// A unit of work of the shared library and the statement lock, for the span of one operation.
    /// One order everywhere: the unit of work first (it refuses at once a thread that already holds
    /// one), then the statement lock, so a refused thread never waits for the lock.
    struct StatementScope {
        explicit StatementScope(std::mutex& mutex) : lock(mutex) {}
        Common::V2::DataBase unit;
        std::unique_lock<std::mutex> lock;
    };

    /// A unit of work and the statement lock; null (logged) when the unit of work cannot start.
    std::unique_ptr<StatementScope> Scope();
    /// Runs one statement (a second one in the text is refused unless `severalStatements`).
    bool ExecuteSentence(const std::string& sentence, const std::vector<DbValue>& values,
                         const RowHandler& handler = nullptr, bool severalStatements = false);
    bool ValidateTable(const std::string& name);
    /// Runs one built statement under the lock; false (with `invalidMessage`) when none was built.
    bool RunSentence(const std::optional<Sentence>& sentence, const char* invalidMessage);
    /// Runs a select of every column of the table; null when it failed or found no row.
    std::unique_ptr<DbResponseTable> SelectRows(const std::string& table, const std::optional<Sentence>& sentence);
    std::optional<std::vector<ColumnDefinition>> GetColumsDefinition(const std::string& name);
    std::vector<ColumnDefinition> CachedColumns(const std::string& name);
    std::optional<std::uint64_t> GetRowIdIfExistsRegister(const std::string& table, const DbValueMap& values);
    std::optional<DbValueMap> ResolveLastInsertOnTransaction(const DbValueMap& values,
                                                             const std::map<std::string, std::uint64_t>& recorded);
    std::vector<DbValue> ToCells(const std::vector<ColumnDefinition>& columns,
                                 const std::vector<std::optional<std::string>>& row) const;
    bool EndTransaction(bool success);
    /// One transaction over the items: `step` runs on each in order; the first step that fails
    /// ends the loop when `stopAtFailure` (else the rest still run) and makes the whole a rollback.
    /// False when the transaction could not begin or was rolled back.
    bool RunTransaction(std::vector<TransactionItem>& items, bool stopAtFailure,
                        const std::function<bool(TransactionItem&)>& step);
    std::uint64_t LastInsertRowId() const;

    std::vector<std::filesystem::path> GetLegacyDatabases();
    bool NeedsMigration(const std::filesystem::path& path) const;
    bool AttachLegacyDatabase(const std::string& file);
    bool RecreateLegacyDDL();
    bool MigrateTableData(const std::string& table);
    void DeleteLegacyDatabases(const std::vector<std::filesystem::path>& paths);

    sqlite3* _connection = nullptr;
    std::string _path;
    /// Prepared statements of `_connection` kept for reuse; emptied before it closes.
    std::unique_ptr<StatementCache> _statements;
    std::mutex _columnCacheMutex;
    std::mutex _statementMutex;
    std::map<std::string, std::vector<ColumnDefinition>> _columnCache;
};

}  // namespace Korvel::CORE
