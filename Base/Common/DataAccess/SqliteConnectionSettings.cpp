#include "Base/Common/DataAccess/SqliteConnectionSettings.h"

#include <sqlite3.h>

#include <string>

namespace Korvel::Common {

namespace {

// The first column of the first row, as text; empty when there is none or the statement failed.
std::string PragmaAnswer(sqlite3* connection, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    std::string answer;
    if (sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        if (const auto* text = sqlite3_column_text(statement, 0)) answer = reinterpret_cast<const char*>(text);
    }
    sqlite3_finalize(statement);
    return answer;
}

}  // namespace

bool SqliteConnectionSettings::ApplyForJournalMode(sqlite3* connection) {
    if (connection == nullptr || PragmaAnswer(connection, "PRAGMA journal_mode") != "wal") return false;
    return sqlite3_exec(connection, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace Korvel::Common
