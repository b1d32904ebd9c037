#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel::Common::Platform {

/// One record of the user-accounting database (utmpx).
struct LoginRecord {
    /// The record type (7 a user process, 8 a dead one, 2 a boot, ...).
    int type = 0;
    std::uint64_t pid = 0;
    std::string user;
    /// The terminal line ("console", "ttys000", "pts/1").
    std::string line;
    std::string host;
    /// Seconds since the Unix epoch.
    std::int64_t seconds = 0;
};

/// The login records of the machine.
class ILoginRecords {
public:
    virtual ~ILoginRecords() = default;
    /// Every record, in the database's order; empty when it cannot be read. The reading position of
    /// the database is process-wide: every reader goes through this one call.
    virtual std::vector<LoginRecord> Entries() const = 0;
};

}  // namespace Korvel::Common::Platform
