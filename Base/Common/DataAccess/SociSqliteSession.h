#pragma once

#include <string>

struct sqlite3;

namespace soci {
class session;
}

namespace Korvel::Common::V2 {

/// The two places where the database layer reaches into SOCI's SQLite backend (kept apart because
/// SOCI declares the SQLite API inside a namespace of its own).
struct SociSqliteSession {
    /// Opens `session` with the SQLite backend; `path` is quoted for SOCI (blanks survive).
    static void Open(soci::session& session, const std::string& path);
    /// The SQLite connection of an open session; throws std::runtime_error when it is closed.
    static sqlite3* Native(soci::session& session);
};

}  // namespace Korvel::Common::V2
