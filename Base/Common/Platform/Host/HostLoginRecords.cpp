#include "Base/Common/Platform/Host/HostLoginRecords.h"

#include "Base/Common/Platform/Platform.h"

#include <utmpx.h>

#include <cstring>
#include <mutex>

namespace Korvel::Common::Platform::Host {

namespace {

// The utmpx calls keep one file name and one reading position for the whole process.
std::mutex loginRecordsMutex;

// A fixed-width field: up to its first NUL, or all of it (a full field has none).
template <std::size_t N>
std::string Field(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

}  // namespace

std::vector<LoginRecord> HostLoginRecords::Entries() const {
    const std::string file = SystemPath("/var/run/utmp").string();
    std::vector<LoginRecord> records;
    std::lock_guard lock(loginRecordsMutex);
    if (utmpxname(file.c_str()) != 0) return records;
    setutxent();
    while (const utmpx* entry = getutxent()) {
        LoginRecord record;
        record.type = entry->ut_type;
        record.pid = entry->ut_pid > 0 ? static_cast<std::uint64_t>(entry->ut_pid) : 0;
        record.user = Field(entry->ut_user);
        record.line = Field(entry->ut_line);
        record.host = Field(entry->ut_host);
        record.seconds = entry->ut_tv.tv_sec;
        records.push_back(std::move(record));
    }
    endutxent();
    return records;
}

}  // namespace Korvel::Common::Platform::Host
