#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <ostream>
#include <string>

namespace Korvel::Common {

/// The payload of the log-upload result (process message action 4).
class SendLogsTaskResult {
public:
    std::uint32_t taskId = 0;
    /// A task response status value.
    std::uint32_t status = 0;
    std::string response;
    std::string requestId;

    /// "taskid", "status", "response", "requestid".
    operator boost::property_tree::ptree() const;
};

/// The payload tree as compact JSON, without line breaks.
std::ostream& operator<<(std::ostream& out, const SendLogsTaskResult& result);

}  // namespace Korvel::Common
