#pragma once

namespace Korvel::Common::SQLiteNames {

/// The agent database file in the service's data folder.
inline constexpr const char* SQLITE_CURRENT_DATABASE_NAME = "Agent.9.25.1.0.sqlite3";
/// Its write-ahead log beside it.
inline constexpr const char* SQLITE_WRITE_AHEAD_LOG_FILE = "Agent.9.25.1.0.sqlite3-wal";
/// Its shared-memory index beside it.
inline constexpr const char* SQLITE_SHARED_MEMORY_FILE = "Agent.9.25.1.0.sqlite3-shm";

}  // namespace Korvel::Common::SQLiteNames
