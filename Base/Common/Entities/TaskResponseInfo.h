#pragma once

#include <wx/string.h>

#include <cstdint>
#include <ostream>

namespace Korvel::Common {

/// The status of one server task, sent back as the message of process-message action 2.
class TaskResponseInfo {
public:
    /// Task states the agent reports.
    enum ResponseStatusTypes : std::int32_t {
        ACKNOWLEDGED = 1,
        SUCCESS = 2,
        SKIPPED_INVENTORY_RUNNING = 3,
        IN_PROGRESS = 7,
        FAILED = 8,
        NOT_RUN_HERE = 9,
        NO_VALID_MODULE = 10,
    };

    TaskResponseInfo() = default;
    TaskResponseInfo(std::uint32_t id, ResponseStatusTypes status, wxString message)
        : id(id), status(status), message(std::move(message)) {}

    /// The task's request id.
    std::uint32_t id = 0;
    ResponseStatusTypes status = SUCCESS;
    /// Free text, sent as Base64 of its UTF-8 bytes.
    wxString message;
};

/// {"id":"<id>","status":"<status>","response":"<Base64 of the UTF-8 message>"}, without blanks.
std::ostream& operator<<(std::ostream& out, const TaskResponseInfo& info);

}  // namespace Korvel::Common
