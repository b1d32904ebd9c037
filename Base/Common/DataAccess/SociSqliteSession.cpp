#include "Base/Common/DataAccess/SociSqliteSession.h"

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <stdexcept>

namespace Korvel::Common::V2 {

void SociSqliteSession::Open(soci::session& session, const std::string& path) {
    // SOCI cuts an unquoted path at the first blank; a quote cannot be written inside the quotes.
    if (path.find('"') != std::string::npos) throw std::runtime_error("database path holds a double quote: " + path);
    session.open(soci::sqlite3, "db=\"" + path + "\"");
}

// SOCI's backend exports no type information, which the sanitizer's pointer check would need.
__attribute__((no_sanitize("vptr"))) sqlite3* SociSqliteSession::Native(soci::session& session) {
    auto* backend = static_cast<soci::sqlite3_session_backend*>(session.get_backend());
    if (backend == nullptr || backend->conn_ == nullptr) throw std::runtime_error("Data Base V2 is not open");
    // The same opaque SQLite handle, declared by SOCI inside its own namespace.
    return reinterpret_cast<sqlite3*>(backend->conn_);
}

}  // namespace Korvel::Common::V2
