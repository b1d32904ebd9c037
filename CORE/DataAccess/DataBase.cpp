#include "CORE/DataAccess/DataBase.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/SQLiteNames.h"
#include "Base/Common/DataAccess/SqliteConnectionSettings.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "CORE/DataAccess/Private/SentenceBuilders.h"
#include "CORE/DataAccess/Private/StatementCache.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace Korvel::CORE {

namespace {

std::string Wrapper_sqlite3_errstr(int code) { return sqlite3_errstr(code); }

// A signed decimal integer: an optional sign and digits, nothing else.
bool IsNumber(const std::string& text) {
    std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

std::optional<std::int64_t> ParseSigned(const std::string& text) {
    const char* begin = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Nothing but white space from `begin` to `end`.
bool IsBlank(const char* begin, const char* end) {
    return std::all_of(begin, end, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

// Binds the values to the parameters 1..n of a statement; SQLITE_OK or the first failure.
int BindValues(sqlite3_stmt* statement, const std::vector<IDataBase::DbValue>& values) {
    int rc = SQLITE_OK;
    for (std::size_t i = 0; i < values.size() && rc == SQLITE_OK; ++i) {
        const int index = static_cast<int>(i + 1);
        const auto& value = values[i];
        if (const auto* number = std::get_if<std::uint64_t>(&value))
            rc = sqlite3_bind_int64(statement, index, static_cast<sqlite3_int64>(*number));
        else if (const auto* text = std::get_if<std::string>(&value))
            rc = sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        else if (std::holds_alternative<IDataBase::DbNull_t>(value))
            rc = sqlite3_bind_null(statement, index);
        else
            rc = SQLITE_MISMATCH;
    }
    return rc;
}

// Steps a statement to its end, each row to the handler (if any) as texts; the last step's code.
// `stopped` when the handler asked to stop.
int StepRows(sqlite3_stmt* statement, const DataBase::RowHandler& handler, bool& stopped) {
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (!handler) continue;
        // Read per row: a statement prepared again after a change of the schema may have other columns.
        const int columns = sqlite3_column_count(statement);
        std::vector<std::optional<std::string>> row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int column = 0; column < columns; ++column) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            if (text == nullptr)
                row.emplace_back(std::nullopt);
            else
                row.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
        }
        if (!handler(row)) {
            stopped = true;
            return rc;
        }
    }
    return rc;
}

}  // namespace

DataBase::DataBase(std::string path) : _path(std::move(path)), _statements(std::make_unique<StatementCache>()) {}

DataBase::~DataBase() {
    KLOG_ENTER();
    Close();
    KLOG_EXIT();
}

bool DataBase::Open() {
    if (_connection != nullptr) {
        KLOG_ERR("SQLite open: The connection is already open");
        return false;
    }
    const std::filesystem::path parent = std::filesystem::path(_path).parent_path();
    std::error_code error;
    if (!parent.empty() && !std::filesystem::exists(parent, error)) {
        std::filesystem::create_directories(parent, error);
        if (error) KLOG_ERR("Unable to create data folder: " + error.message());
    }
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    const int rc = sqlite3_open_v2(_path.c_str(), &_connection, flags, nullptr);
    KLOG_INF("Opening database " + _path + " result = " + std::to_string(rc) + " :" + Wrapper_sqlite3_errstr(rc));
    if (rc != SQLITE_OK) return false;
    const int timeout = sqlite3_busy_timeout(_connection, BUSY_TIMEOUT_MS);
    KLOG_DBG("Setting database timeout " + _path + " result = " + std::to_string(timeout) + " : " +
             Wrapper_sqlite3_errstr(timeout));
    ExecuteSentence("PRAGMA foreign_keys = ON;", {});
    Common::SqliteConnectionSettings::ApplyForJournalMode(_connection);
    return timeout == SQLITE_OK;
}

bool DataBase::Close() {
    bool closed = false;
    if (_connection != nullptr) {
        _statements->Clear();  // a connection with statements left answers "busy"
        const int rc = sqlite3_close(_connection);
        if (rc == SQLITE_OK) {
            _connection = nullptr;
            closed = true;
        } else {
            KLOG_ERR("Failed to close database " + _path + " :" + Wrapper_sqlite3_errstr(rc));
        }
    }
    KLOG_INF("closed");
    return closed;
}

bool DataBase::ExecuteSentence(const std::string& sentence, const std::vector<DbValue>& values,
                               const RowHandler& handler, bool severalStatements) {
    const auto fail = [&](int rc) {
        const char* message = _connection != nullptr ? sqlite3_errmsg(_connection) : "no connection";
        KLOG_ERR("Error " + std::string(message) + "in sentence = " + sentence + ":" + Wrapper_sqlite3_errstr(rc));
        return false;
    };
    if (_connection == nullptr) return fail(SQLITE_MISUSE);

    // A text of one statement keeps its prepared statement for the next run of the same text.
    const bool reusable = !severalStatements && StatementCache::Reusable(sentence);
    const char* next = sentence.c_str();
    const char* const end = next + sentence.size();
    bool first = true;
    while (next < end) {
        sqlite3_stmt* statement = first && reusable ? _statements->Take(sentence) : nullptr;
        bool keep = statement != nullptr;  // only whole texts of one statement are ever kept
        if (keep) {
            next = end;
        } else {
            const char* tail = nullptr;
            const int rc = sqlite3_prepare_v2(_connection, next, static_cast<int>(end - next), &statement, &tail);
            if (rc != SQLITE_OK) return fail(rc);
            if (statement == nullptr) break;  // only blanks or comments left
            keep = first && reusable && IsBlank(tail, end);
            next = keep ? end : tail;
        }
        if (!first && !severalStatements) {
            sqlite3_finalize(statement);
            KLOG_ERR("Error more than one statement in sentence = " + sentence);
            return false;
        }
        if (first) {
            if (static_cast<std::size_t>(sqlite3_bind_parameter_count(statement)) != values.size()) {
                sqlite3_finalize(statement);
                KLOG_ERR("Error " + std::to_string(values.size()) +
                         " values for the parameters in sentence = " + sentence);
                return false;
            }
            if (const int rc = BindValues(statement, values); rc != SQLITE_OK) {
                sqlite3_finalize(statement);
                return fail(rc);
            }
        }
        first = false;
        bool stopped = false;
        const int rc = StepRows(statement, handler, stopped);
        if (!stopped && rc != SQLITE_DONE) {
            fail(rc);
            sqlite3_finalize(statement);  // a failed statement is never kept
            return false;
        }
        // One its reader stopped early is kept too: it is reset first.
        if (keep)
            _statements->Keep(sentence, statement);
        else
            sqlite3_finalize(statement);
        if (stopped) return fail(SQLITE_ABORT);
    }
    if (first) {
        KLOG_ERR("Error empty sentence");
        return false;
    }
    return true;
}

std::optional<std::vector<IDataBase::ColumnDefinition>> DataBase::GetColumsDefinition(const std::string& name) {
    std::vector<ColumnDefinition> columns;
    const auto read = [&] {
        return ExecuteSentence(" PRAGMA table_info(" + name + ");", {}, [&](const auto& row) {
            if (row.size() < 6) return false;
            ColumnDefinition column;
            column.name = row[1].value_or("");
            column.type = row[2].value_or("") == "INTEGER" ? DbType::Integer : DbType::Text;
            column.nullable = row[3].value_or("") != "1";
            columns.push_back(std::move(column));
            return true;
        });
    };
    if (!read()) return std::nullopt;
    if (columns.empty()) {
        // The pragma answers from this connection's schema copy, which may predate a table created
        // by another connection; a read of the file brings the copy up to date.
        ExecuteSentence("SELECT count(*) FROM sqlite_master;", {});
        if (!read()) return std::nullopt;
    }
    return columns;
}

bool DataBase::ValidateTable(const std::string& name) {
    if (!CheckTableName(name)) return false;
    std::lock_guard<std::mutex> lock(_columnCacheMutex);
    if (_columnCache.contains(name)) return true;
    auto columns = GetColumsDefinition(name);
    if (!columns) {
        KLOG_ERR("Error getting information for table " + name);
        return false;
    }
    // A table that does not exist yet has no columns: read them again on its next use, so that
    // rows written after its creation read back with their types.
    if (!columns->empty()) _columnCache.emplace(name, std::move(*columns));
    return true;
}

std::vector<IDataBase::ColumnDefinition> DataBase::CachedColumns(const std::string& name) {
    std::lock_guard<std::mutex> lock(_columnCacheMutex);
    const auto found = _columnCache.find(name);
    return found == _columnCache.end() ? std::vector<ColumnDefinition>{} : found->second;
}

std::vector<IDataBase::DbValue> DataBase::ToCells(const std::vector<ColumnDefinition>& columns,
                                                  const std::vector<std::optional<std::string>>& row) const {
    std::vector<DbValue> cells;
    cells.reserve(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (!row[i]) {
            cells.emplace_back(DbNull_t{});
        } else if (i >= columns.size()) {
            KLOG_ERR("Invalid column");
            cells.emplace_back(std::uint64_t{0});
        } else if (columns[i].type == DbType::Text) {
            cells.emplace_back(*row[i]);
        } else if (const auto number = IsNumber(*row[i]) ? ParseSigned(*row[i]) : std::nullopt) {
            cells.emplace_back(static_cast<std::uint64_t>(*number));
        } else {
            KLOG_ERR("Error unable to cast string in db, using default 0, string value = " + *row[i]);
            cells.emplace_back(std::uint64_t{0});
        }
    }
    return cells;
}

std::uint64_t DataBase::LastInsertRowId() const {
    return _connection != nullptr ? static_cast<std::uint64_t>(sqlite3_last_insert_rowid(_connection)) : 0;
}

std::unique_ptr<DataBase::StatementScope> DataBase::Scope() {
    try {
        return std::make_unique<StatementScope>(_statementMutex);
    } catch (const std::exception& error) {
        KLOG_ERR(std::string("Unable to lock the database: ") + error.what());
        return nullptr;
    }
}

bool DataBase::RunSentence(const std::optional<Sentence>& sentence, const char* invalidMessage) {
    if (!sentence) {
        KLOG_ERR(invalidMessage);
        return false;
    }
    const auto scope = Scope();
    if (!scope) return false;
    return ExecuteSentence(sentence->text, sentence->values);
}

bool DataBase::CreateTable(const TableDefinition& definition) {
    return RunSentence(GetTableCreationSentence(definition), "Invalid sentence in table definition");
}

bool DataBase::CreateView(const std::string& name, const std::string& query) {
    if (!CheckTableName(name, "The view must have a name")) return false;
    if (query.empty()) {
        KLOG_ERR("The view must have a query");
        return false;
    }
    const auto scope = Scope();
    if (!scope) return false;
    return ExecuteSentence("CREATE VIEW IF NOT EXISTS " + name + " AS " + query, {});
}

bool DataBase::Delete(const std::string& table, const Condition& condition) {
    if (!ValidateTable(table)) return false;
    return RunSentence(GetDeleteSentence(table, condition), "Invalid sentence in delete");
}

std::unique_ptr<IDataBase::DbResponseTable> DataBase::Get(const std::string& table, const Condition& condition,
                                                          const Ordering& ordering, std::uint64_t limit) {
    if (!ValidateTable(table)) return nullptr;
    return SelectRows(table, GetSelectSentence(table, condition, ordering, limit));
}

std::unique_ptr<IDataBase::DbResponseTable> DataBase::Get(const std::string& table,
                                                          const std::vector<DbCondition>& conditions,
                                                          DbLogicalExpresion expression, const Ordering& ordering,
                                                          std::uint64_t limit) {
    if (!ValidateTable(table)) return nullptr;
    return SelectRows(table, GetSelectSentence(table, conditions, expression, ordering, limit));
}

std::unique_ptr<IDataBase::DbResponseTable> DataBase::SelectRows(const std::string& table,
                                                                 const std::optional<Sentence>& sentence) {
    if (!sentence) {
        KLOG_ERR("Invalid sentence in select");
        return nullptr;
    }
    auto result = std::make_unique<DbResponseTable>();
    result->columns = CachedColumns(table);
    const auto scope = Scope();
    if (!scope) return nullptr;
    const bool ran = ExecuteSentence(sentence->text, sentence->values, [&](const auto& row) {
        result->rows.push_back(ToCells(result->columns, row));
        return true;
    });
    if (!ran || result->rows.empty()) return nullptr;
    return result;
}

bool DataBase::Set(const std::string& table, const DbValueMap& values, const Condition& condition,
                   std::uint64_t* rowId) {
    if (!ValidateTable(table)) return false;
    const auto sentence = GetInsertOrUpdateSentece(table, values, condition);
    if (!sentence) {
        KLOG_ERR("Invalid sentence in set of table " + table);
        return false;
    }
    const auto scope = Scope();
    if (!scope) return false;
    const bool ran = ExecuteSentence(sentence->text, sentence->values);
    if (rowId != nullptr) *rowId = LastInsertRowId();
    return ran;
}

std::optional<IDataBase::DbValueMap> DataBase::ResolveLastInsertOnTransaction(
    const DbValueMap& values, const std::map<std::string, std::uint64_t>& recorded) {
    DbValueMap resolved;
    for (const auto& [column, value] : values) {
        if (const auto* reference = std::get_if<DbLastInsertedOnTransaction>(&value)) {
            const auto found = recorded.find(reference->table);
            if (found == recorded.end()) {
                KLOG_ERR("This transaction has not inserted on table " + reference->table);
                return std::nullopt;
            }
            resolved.emplace(column, found->second);
        } else {
            resolved.emplace(column, value);
        }
    }
    return resolved;
}

std::optional<std::uint64_t> DataBase::GetRowIdIfExistsRegister(const std::string& table, const DbValueMap& values) {
    std::vector<DbCondition> conditions;
    for (const auto& [column, value] : values) conditions.push_back({column, DbCondition::Equal, value});
    const auto sentence = GetSelectRowIdSentence(table, conditions, DbLogicalExpresion::And);
    if (!sentence) return std::nullopt;
    std::int64_t rowId = 0;
    const bool ran = ExecuteSentence(sentence->text, sentence->values, [&](const auto& row) {
        if (row.size() != 1) return false;
        rowId = row[0] ? ParseSigned(*row[0]).value_or(0) : 0;
        return true;
    });
    if (!ran || rowId == 0) return std::nullopt;
    return static_cast<std::uint64_t>(rowId);
}

bool DataBase::EndTransaction(bool success) {
    if (success && ExecuteSentence("COMMIT", {})) return true;
    KLOG_ERR("Error in transaction");
    ExecuteSentence("ROLLBACK", {});
    return false;
}

bool DataBase::RunTransaction(std::vector<TransactionItem>& items, bool stopAtFailure,
                              const std::function<bool(TransactionItem&)>& step) {
    const auto scope = Scope();
    if (!scope) return false;
    if (!ExecuteSentence("BEGIN", {})) return false;
    bool success = true;
    for (auto& item : items) {
        if (step(item)) continue;
        success = false;
        if (stopAtFailure) break;
    }
    return EndTransaction(success);
}

bool DataBase::Set(std::vector<TransactionItem>& items) {
    std::map<std::string, std::uint64_t> recorded;
    return RunTransaction(items, true, [&](TransactionItem& item) {
        if (!ValidateTable(item.table) || !item.values) {
            KLOG_ERR("Error in DataBase Set transactional");
            return false;
        }
        const auto resolved = ResolveLastInsertOnTransaction(*item.values, recorded);
        if (!resolved) {
            KLOG_ERR(" unable to resolve last Updates In Tables");
            return false;
        }
        if (const auto existing = GetRowIdIfExistsRegister(item.table, *resolved)) {
            recorded[item.table] = *existing;
            return true;
        }
        const auto sentence =
            GetInsertOrUpdateSentece(item.table, *resolved, item.condition ? Condition(*item.condition) : std::nullopt);
        if (!sentence || !ExecuteSentence(sentence->text, sentence->values)) {
            KLOG_ERR("Unable to complete db transaction, last action has failed");
            return false;
        }
        recorded[item.table] = LastInsertRowId();
        return true;
    });
}

std::unique_ptr<std::vector<std::uint64_t>> DataBase::InsertOnly(std::vector<TransactionItem>& items) {
    auto rowIds = std::make_unique<std::vector<std::uint64_t>>();
    rowIds->reserve(items.size());
    const bool committed = RunTransaction(items, true, [&](TransactionItem& item) {
        if (!ValidateTable(item.table) || !item.values) {
            KLOG_ERR("Error in DataBase Set transactional");
            return false;
        }
        const DbValueMap values = *item.values;  // used as given: row-id references are not resolved here
        const auto sentence =
            GetInsertOrUpdateSentece(item.table, values, item.condition ? Condition(*item.condition) : std::nullopt);
        if (!sentence || !ExecuteSentence(sentence->text, sentence->values)) {
            KLOG_ERR("Unable to complete db transaction, last action has failed");
            return false;
        }
        rowIds->push_back(LastInsertRowId());
        return true;
    });
    if (!committed) return nullptr;
    return rowIds;
}

bool DataBase::Delete(std::vector<TransactionItem>& items) {
    // Every delete runs, also after one has failed; any failure rolls the whole back.
    return RunTransaction(items, false, [&](TransactionItem& item) {
        if (!ValidateTable(item.table)) {
            KLOG_ERR("Error in DataBase Delete transactional");
            return false;
        }
        const auto sentence = GetDeleteSentence(item.table, item.condition ? Condition(*item.condition) : std::nullopt);
        return sentence && ExecuteSentence(sentence->text, sentence->values);
    });
}

std::uint64_t DataBase::Count(const std::string& table, const Condition& condition, const Ordering& ordering,
                              std::uint64_t limit) {
    if (!ValidateTable(table)) return 0;
    const auto sentence = GetSelectCountSentence(table, condition, ordering, limit);
    if (!sentence) {
        KLOG_ERR("Invalid sentence in select count");
        return 0;
    }
    std::uint64_t count = 0;
    const auto scope = Scope();
    if (!scope) return 0;
    const bool ran = ExecuteSentence(sentence->text, sentence->values, [&](const auto& row) {
        if (row.empty()) return false;
        const std::string text = row[0].value_or("0");
        std::from_chars(text.data(), text.data() + text.size(), count);
        return true;
    });
    return ran ? count : 0;
}

bool DataBase::VerifyIfExistsTable(const std::string& name) {
    if (name.empty()) {
        KLOG_ERR("The table must have a name");
        return false;
    }
    bool found = false;
    const auto scope = Scope();
    if (!scope) return false;
    ExecuteSentence("SELECT name FROM sqlite_master WHERE type='table' AND name=?", {name}, [&](const auto& row) {
        if (!row.empty()) found = true;
        return true;
    });
    return found;
}

bool DataBase::TruncateTable(const std::string& name) {
    if (!ValidateTable(name)) return false;
    return RunSentence(GetTruncateSentence(name), "Invalid sentence in truncate");
}

bool DataBase::ChangeJournalMode() {
    std::string mode;
    const auto scope = Scope();
    if (!scope) return false;
    ExecuteSentence("pragma journal_mode=WAL;", {}, [&](const auto& row) {
        if (!row.empty() && mode.empty()) mode = row[0].value_or("");
        return true;
    });
    if (mode != "wal") return false;
    Common::SqliteConnectionSettings::ApplyForJournalMode(_connection);
    return true;
}

bool DataBase::CheckIntegrity() {
    std::optional<std::string> answer;
    const auto scope = Scope();
    if (!scope) return false;
    ExecuteSentence("pragma integrity_check;", {}, [&](const auto& row) {
        if (!row.empty() && !answer) answer = row[0].value_or("");
        return true;
    });
    return answer == std::optional<std::string>("ok");
}

bool DataBase::ResetDbFile() {
    std::lock_guard<std::mutex> lock(_statementMutex);
    if (!Close() || !Common::V2::DataBase::Close()) {
        KLOG_ERR("Unable to close database connection");
        return false;
    }
    std::error_code error;
    if (!std::filesystem::exists(_path, error)) {
        KLOG_DBG("DataBase File not found ");
        return false;
    }
    KLOG_DBG("about to delete database file");
    if (const auto failure = RemoveFiles(_path)) {
        KLOG_DBG("Error while Restaring Database File: " + failure.message());
        return false;
    }
    return true;
}

std::error_code DataBase::RemoveFiles(const std::string& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error) return error;
    // A stale write-ahead log would be replayed into the next file of that name.
    for (const char* companion : {"-wal", "-shm"}) {
        std::error_code ignored;
        std::filesystem::remove(path + companion, ignored);
    }
    return {};
}

}  // namespace Korvel::CORE
