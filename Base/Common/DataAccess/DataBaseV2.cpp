#include "Base/Common/DataAccess/DataBaseV2.h"

#include "Base/Common/DataAccess/SentencePlaceholders.h"
#include "Base/Common/DataAccess/SociSqliteSession.h"
#include "Base/Common/DataAccess/SqliteConnectionSettings.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <soci/soci.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <stdexcept>

namespace Korvel::Common::V2 {

namespace {

constexpr std::size_t POOL_SIZE = 1;

// Process-wide state, created when the shared library is loaded.
soci::connection_pool g_pool(POOL_SIZE);
std::mutex g_databaseMutex;
std::mutex g_stateMutex;  // guards the two members below
std::string g_connectionString;
bool g_isInitialized = false;

thread_local int t_unitsOfWork = 0;

// A failure reported by SQLite, with its result code.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message) : std::runtime_error(message), code(code) {}
    int code;
};

bool IsRetryable(const std::exception& error) {
    const auto* sqlite = dynamic_cast<const SqliteError*>(&error);
    if (sqlite == nullptr) return false;
    const int primary = sqlite->code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

[[noreturn]] void ThrowSqlite(sqlite3* db, int code) {
    throw SqliteError(code, std::string(sqlite3_errmsg(db)) + " (" + sqlite3_errstr(code) + ")");
}

// One thread, one unit of work: a second lease on the single connection would wait for ever.
struct UnitOfWorkDepth {
    UnitOfWorkDepth() {
        if (t_unitsOfWork > 0) {
            KLOG_ERR("A unit of work is already held by this thread; a second one would wait for ever");
            throw std::logic_error("nested Data Base V2 unit of work on one thread");
        }
        ++t_unitsOfWork;
    }
    ~UnitOfWorkDepth() { --t_unitsOfWork; }
    UnitOfWorkDepth(const UnitOfWorkDepth&) = delete;
    UnitOfWorkDepth& operator=(const UnitOfWorkDepth&) = delete;
};

// Carries an exception of a row reader past the statement's retries, which handle only their own.
struct ReaderFailure {
    std::exception_ptr error;
};

struct Statement {
    sqlite3_stmt* handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

// Runs a statement without values and gives the first column of its first row (empty when none).
std::optional<std::string> FirstText(sqlite3* db, const char* sql) {
    Statement statement;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement.handle, nullptr);
    if (rc != SQLITE_OK) ThrowSqlite(db, rc);
    rc = sqlite3_step(statement.handle);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.handle, 0));
        return text ? std::string(text) : std::string();
    }
    if (rc != SQLITE_DONE) ThrowSqlite(db, rc);
    return std::nullopt;
}

enum class ColumnKind { Text, Double, Integer, LongLong, UnsignedLongLong, Other };

// The kind the SQLite backend reports for a declared column type.
ColumnKind KindOf(const char* declared) {
    if (declared == nullptr) return ColumnKind::Text;  // expressions: count(*), max(...), literals
    std::string type(declared);
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    type = type.substr(0, type.find('('));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    if (type == "unsigned big int") return ColumnKind::UnsignedLongLong;
    if (type == "bigint" || type == "int8") return ColumnKind::LongLong;
    if (type.find("date") != std::string::npos || type.find("time") != std::string::npos ||
        type.find("blob") != std::string::npos)
        return ColumnKind::Other;
    if (type.find("int") != std::string::npos || type == "boolean") return ColumnKind::Integer;
    if (type.find("char") != std::string::npos || type.find("clob") != std::string::npos ||
        type.find("text") != std::string::npos)
        return ColumnKind::Text;
    if (type.find("real") != std::string::npos || type.find("floa") != std::string::npos ||
        type.find("doub") != std::string::npos || type.find("numeric") != std::string::npos ||
        type.find("decimal") != std::string::npos || type == "number")
        return ColumnKind::Double;
    return ColumnKind::Text;
}

// The row as values, into `row` (its storage reused): the declared kind of each column decides;
// NULL is SentenceNull. Each cell is fetched with one call that takes the connection's mutex and
// read from there without it: the connection is only ever used by the unit of work that holds it.
void ConvertResult(sqlite3_stmt* statement, const std::vector<ColumnKind>& kinds, SentenceRow& row) {
    row.clear();
    row.reserve(kinds.size());
    for (int column = 0; column < static_cast<int>(kinds.size()); ++column) {
        sqlite3_value* cell = sqlite3_column_value(statement, column);
        if (sqlite3_value_type(cell) == SQLITE_NULL) {
            row.emplace_back(SentenceNull{});
            continue;
        }
        switch (kinds[column]) {
            case ColumnKind::Text: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(cell));
                row.emplace_back(text == nullptr
                                     ? std::string()
                                     : std::string(text, static_cast<std::size_t>(sqlite3_value_bytes(cell))));
                break;
            }
            case ColumnKind::Double:
                row.emplace_back(sqlite3_value_double(cell));
                break;
            case ColumnKind::Integer:
                row.emplace_back(static_cast<std::int32_t>(sqlite3_value_int(cell)));
                break;
            case ColumnKind::LongLong:
                row.emplace_back(static_cast<std::int64_t>(sqlite3_value_int64(cell)));
                break;
            case ColumnKind::UnsignedLongLong:
                row.emplace_back(static_cast<std::uint64_t>(sqlite3_value_int64(cell)));
                break;
            case ColumnKind::Other:
                row.emplace_back(std::int32_t{0});
                break;
        }
    }
}

std::string AsText(const SentenceValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>)
                return v;
            else if constexpr (std::is_same_v<T, SentenceNull>)
                return {};
            else if constexpr (std::is_same_v<T, double>) {
                char buffer[64];
                const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
                return std::string(buffer, end);
            } else
                return std::to_string(v);
        },
        value);
}

void Bind(sqlite3* db, sqlite3_stmt* statement, int index, const SentenceValue& value, bool asText) {
    int rc = SQLITE_OK;
    if (asText && !std::holds_alternative<SentenceNull>(value)) {
        const std::string text = AsText(value);
        rc = sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    } else {
        rc = std::visit(
            [&](const auto& v) -> int {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::int32_t>)
                    return sqlite3_bind_int(statement, index, v);
                else if constexpr (std::is_same_v<T, std::string>)
                    return sqlite3_bind_text(statement, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
                else if constexpr (std::is_same_v<T, double>)
                    return sqlite3_bind_double(statement, index, v);
                else if constexpr (std::is_same_v<T, SentenceNull>)
                    return sqlite3_bind_null(statement, index);
                else
                    return sqlite3_bind_int64(statement, index, static_cast<sqlite3_int64>(v));
            },
            value);
    }
    if (rc != SQLITE_OK) ThrowSqlite(db, rc);
}

// A log line of the statement runner under the name of the public operation that ran it.
void LogFor(Logger::Level level, const char* operation, const std::string& message) {
    if (Logger::IsEnabled(level)) Logger::Write(level, message, __FILE__, __LINE__, operation);
}

bool OnlyBlanks(const char* tail) {
    for (; tail != nullptr && *tail != '\0'; ++tail)
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';') return false;
    return true;
}

}  // namespace

struct DataBase::Impl {
    UnitOfWorkDepth depth;
    soci::session session;
    soci::transaction transaction;
    std::lock_guard<std::mutex> lock;

    Impl() : session(DataBase::GetPool()), transaction(session), lock(DataBase::GetMutex()) {}
};

DataBase::DataBase() : _impl(std::make_unique<Impl>()) {}

DataBase::~DataBase() = default;

soci::connection_pool& DataBase::GetPool() { return g_pool; }

std::mutex& DataBase::GetMutex() { return g_databaseMutex; }

void DataBase::Commit() { _impl->transaction.commit(); }

void DataBase::Rollback() { _impl->transaction.rollback(); }

void DataBase::RunOnce(const std::string& sentence, const std::vector<SentenceValue>& values, const RowSink& sink,
                       bool& delivered) {
    sqlite3* db = SociSqliteSession::Native(_impl->session);
    const auto rewritten = SentencePlaceholders::Rewrite(sentence, values.size());

    Statement statement;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, rewritten.text.c_str(), static_cast<int>(rewritten.text.size()), &statement.handle,
                                &tail);
    if (rc != SQLITE_OK) ThrowSqlite(db, rc);
    if (statement.handle == nullptr) throw std::invalid_argument("empty statement");
    if (!OnlyBlanks(tail)) throw std::invalid_argument("more than one statement in one call");

    for (std::size_t i = 0; i < rewritten.parameters.size(); ++i) {
        const auto& parameter = rewritten.parameters[i];
        Bind(db, statement.handle, static_cast<int>(i + 1), values[parameter.valueIndex], parameter.asText);
    }

    std::vector<ColumnKind> kinds;
    const int columns = sqlite3_column_count(statement.handle);
    kinds.reserve(static_cast<std::size_t>(columns));
    for (int column = 0; column < columns; ++column)
        kinds.push_back(KindOf(sqlite3_column_decltype(statement.handle, column)));
    SentenceRow row;
    while ((rc = sqlite3_step(statement.handle)) == SQLITE_ROW) {
        ConvertResult(statement.handle, kinds, row);
        delivered = true;
        if (!sink(row)) return;
    }
    if (rc != SQLITE_DONE) ThrowSqlite(db, rc);
}

void DataBase::ExecuteForEach(const std::string& sentence, std::size_t valueCount, std::size_t count,
                              const std::function<void(std::size_t, std::vector<SentenceValue>&)>& fill) {
    sqlite3* db = SociSqliteSession::Native(_impl->session);
    const auto rewritten = SentencePlaceholders::Rewrite(sentence, valueCount);
    Statement statement;
    try {
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db, rewritten.text.c_str(), static_cast<int>(rewritten.text.size()),
                                          &statement.handle, &tail);
        if (rc != SQLITE_OK) ThrowSqlite(db, rc);
        if (statement.handle == nullptr) throw std::invalid_argument("empty statement");
        if (!OnlyBlanks(tail)) throw std::invalid_argument("more than one statement in one call");
    } catch (const std::exception& error) {
        KLOG_ERR(std::string("Unable to prepare query: ") + error.what());
        throw std::runtime_error(error.what());
    }

    std::vector<SentenceValue> values;
    for (std::size_t run = 0; run < count; ++run) {
        values.clear();
        fill(run, values);
        if (values.size() != valueCount) throw std::invalid_argument("wrong number of values for a bulk run");
        for (int attempt = 0;; ++attempt) {
            try {
                sqlite3_reset(statement.handle);
                for (std::size_t i = 0; i < rewritten.parameters.size(); ++i) {
                    const auto& parameter = rewritten.parameters[i];
                    Bind(db, statement.handle, static_cast<int>(i + 1), values[parameter.valueIndex], parameter.asText);
                }
                int rc = SQLITE_ROW;
                while (rc == SQLITE_ROW) rc = sqlite3_step(statement.handle);
                if (rc != SQLITE_DONE) ThrowSqlite(db, rc);
                break;
            } catch (const std::exception& error) {
                const bool retry = IsRetryable(error);
                if (retry) Platform::Sleeper().SleepFor(std::chrono::milliseconds(attempt * RETRY_STEP_MS));
                if (!retry || attempt + 1 >= MAX_ATTEMPTS) {
                    KLOG_DET(std::string("Unable execute query: ") + error.what());
                    throw std::runtime_error(error.what());
                }
            }
        }
    }
}

void DataBase::RunWithRetries(const char* operation, const std::string& sentence,
                              const std::vector<SentenceValue>& values, const RowSink& sink,
                              const std::function<void()>& restart) {
    for (int attempt = 0;; ++attempt) {
        bool delivered = false;
        try {
            RunOnce(sentence, values, sink, delivered);
            if (attempt >= 2) LogFor(Logger::DBG, operation, "Try [" + std::to_string(attempt) + "]: Success");
            return;
        } catch (const std::exception& error) {
            LogFor(Logger::DBG, operation, "Try [" + std::to_string(attempt) + "]");
            LogFor(Logger::DET, operation, std::string("Unable execute query: ") + error.what());
            // Rows a reader has seen cannot be taken back: such an attempt is the last.
            const bool retry = IsRetryable(error) && (!delivered || restart);
            if (retry) Platform::Sleeper().SleepFor(std::chrono::milliseconds(attempt * RETRY_STEP_MS));
            if (!retry || attempt + 1 >= MAX_ATTEMPTS) {
                LogFor(Logger::ERR, operation, std::string("Unable to Insert scheduled_inventory_id: ") + error.what());
                throw std::runtime_error(error.what());
            }
            if (delivered) restart();
        }
    }
}

SentenceRows DataBase::ExecuteSentence(const std::string& sentence, const std::vector<SentenceValue>& values) {
    SentenceRows rows;
    RunWithRetries(
        __func__, sentence, values,
        [&](SentenceRow& row) {
            rows.push_back(std::move(row));
            return true;
        },
        [&] { rows.clear(); });
    return rows;
}

void DataBase::ReadSentence(const std::string& sentence, const std::vector<SentenceValue>& values,
                            const RowReader& reader) {
    try {
        RunWithRetries(
            __func__, sentence, values,
            [&](SentenceRow& row) {
                try {
                    return reader(row);
                } catch (...) {
                    throw ReaderFailure{std::current_exception()};
                }
            },
            nullptr);
    } catch (const ReaderFailure& failure) {
        std::rethrow_exception(failure.error);
    }
}

void DataBase::SetConnection(const std::string& path) {
    std::lock_guard<std::mutex> guard(g_stateMutex);
    g_connectionString = path;
}

std::string DataBase::GetConnectionString() {
    std::lock_guard<std::mutex> guard(g_stateMutex);
    return g_connectionString;
}

bool DataBase::IsInitialized() {
    std::lock_guard<std::mutex> guard(g_stateMutex);
    return g_isInitialized;
}

// Also the settings of the file's journal mode (SqliteConnectionSettings).
void DataBase::EnableForeignKeys() {
    for (std::size_t i = 0; i < POOL_SIZE; ++i) {
        sqlite3* db = SociSqliteSession::Native(GetPool().at(i));
        FirstText(db, "PRAGMA foreign_keys = ON");
        SqliteConnectionSettings::ApplyForJournalMode(db);
    }
}

void DataBase::OpenDataBase(const std::string& path) {
    if (IsInitialized()) {
        KLOG_WRN("Data Base V2 is already initialized");
        return;
    }
    SetConnection(path);
    KLOG_DET("Data Base V2 initialize pool");
    try {
        for (std::size_t i = 0; i < POOL_SIZE; ++i) {
            soci::session& session = GetPool().at(i);
            if (session.get_backend() != nullptr) session.close();  // left open by a failed open
            SociSqliteSession::Open(session, path);
        }
        EnableForeignKeys();
        {
            std::lock_guard<std::mutex> guard(g_stateMutex);
            g_isInitialized = true;
        }
        KLOG_INF("Data Base V2 open successful");
    } catch (const std::exception& error) {
        KLOG_ERR(std::string("unable to open Data Base V2: ") + error.what());
    }
}

bool DataBase::CheckIntegrity() {
    UnitOfWorkDepth depth;
    soci::session session(GetPool());
    sqlite3* db = SociSqliteSession::Native(session);
    try {
        return FirstText(db, "pragma integrity_check") == std::optional<std::string>("ok");
    } catch (const SqliteError& error) {
        const int primary = error.code & 0xff;
        if (primary != SQLITE_NOTADB && primary != SQLITE_CORRUPT) throw;
        KLOG_ERR(std::string("Data Base V2 integrity check failed: ") + error.what());
        return false;
    }
}

bool DataBase::ChangeJournalMode() {
    try {
        bool wal = true;
        for (std::size_t i = 0; i < POOL_SIZE; ++i) {
            sqlite3* db = SociSqliteSession::Native(GetPool().at(i));
            wal = wal && FirstText(db, "pragma journal_mode=WAL") == std::optional<std::string>("wal");
            if (wal) SqliteConnectionSettings::ApplyForJournalMode(db);
        }
        return wal;
    } catch (const std::exception& error) {
        KLOG_ERR(std::string("Error Change Journal Mode: ") + error.what());
        return false;
    }
}

bool DataBase::Close() {
    try {
        for (std::size_t i = 0; i < POOL_SIZE; ++i) GetPool().at(i).close();
        std::lock_guard<std::mutex> guard(g_stateMutex);
        g_isInitialized = false;
        return true;
    } catch (const std::exception& error) {
        KLOG_ERR(std::string("Error to close DataBase: ") + error.what());
        return false;
    }
}

}  // namespace Korvel::Common::V2
