#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Common {

/// Key of the optional column names of a task reply.
inline constexpr const char* TASK_RESPONSE_NAMES_NAME = "names";
/// Key of the optional rows of a task reply.
inline constexpr const char* TASK_RESPONSE_VALUES_NAME = "values";

/// The answer of the remote-administration endpoint to a task.
class TaskResponse {
public:
    virtual ~TaskResponse() = default;

    /// The reply form: "actionCode", "applicationCode", "errorMessage" (when set), "guid",
    /// "taskStatus", "names" and "values" (when set); every scalar as text.
    explicit operator boost::property_tree::ptree() const;

    std::int32_t actionCode = 0;
    std::int32_t applicationCode = 100;
    std::optional<std::string> errorMessage;
    std::string guid;
    std::optional<std::vector<std::string>> names;
    /// 2 ran, 8 failed, 9 asks for a later run, 10 no module can run it.
    std::int32_t taskStatus = 0;
    std::optional<std::vector<std::vector<std::string>>> values;
};

}  // namespace Korvel::Common
