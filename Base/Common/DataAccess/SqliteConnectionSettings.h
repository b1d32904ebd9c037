#pragma once

struct sqlite3;

namespace Korvel::Common {

/// Settings of one SQLite connection that depend on the file's journal mode. Both data layers
/// apply them where they open a connection and where they switch the file to write-ahead logging.
class SqliteConnectionSettings {
public:
    /// When the file is in write-ahead-log mode, the connection stops flushing the log to the
    /// device at every commit (synchronous NORMAL): a commit still survives a crash of the
    /// process, and only the last commits before a power loss may be lost; the log is flushed at
    /// each checkpoint. Other journal modes keep the full flush. True when the setting was made.
    static bool ApplyForJournalMode(sqlite3* connection);
};

}  // namespace Korvel::Common
