#pragma once

#include "Base/Common/ActionSystem/ActionSystemTypes.h"
#include "Base/Common/ActionSystem/ProductCodes.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>

namespace Korvel::Common {

/// Keys of the task JSON and of the task's log form.
inline constexpr const char* ID_FIELD_NAME = "id";
inline constexpr const char* TIME_STAMP_FIELD_NAME = "timestamp";
inline constexpr const char* CREATION_DATE_FIELD_NAME = "creationDate";
inline constexpr const char* DATA_FIELD_NAME = "data";
inline constexpr const char* ACTION_CODE_FIELD_NAME = "actionCode";
inline constexpr const char* APPLICATION_CODE_FIELD_NAME = "applicationCode";
inline constexpr const char* TASK_NAME_FIELD_NAME = "taskName";
inline constexpr const char* PARAMETERS_FIELD_NAME = "parameters";
inline constexpr const char* SCHEDULE_FIELD_NAME = "schedule";
inline constexpr const char* DATE_SUB_FIELD_NAME = "date";
inline constexpr const char* DELAY_SUB_FIELD_NAME = "delay";
inline constexpr const char* NAME_FIELD_NAME = "name";
inline constexpr const char* VALUE_FIELD_NAME = "value";
inline constexpr const char* TASK_DELAY_MINUTES_FIELD_NAME = "taskScheduleDelayMinutes";
inline constexpr const char* TASK_DATE_FIELD_NAME = "taskScheduleDate";
inline constexpr const char* TASK_PARAMETERS_FIELD_NAME = "taskParameters";

/// A task sent by the server: which product and action to run, with which parameters and when.
class TaskRequest {
public:
    /// When the task runs: at once (no date) or at the date, startable within the delay after it.
    struct TaskScheduleType {
        std::optional<ActionTimePoint> date;
        std::chrono::minutes delay{0};
    };

    /// The text that replaces secret parameter values in the log form.
    static constexpr const char* MASKED_VALUE = " ??????";

    /// Defaults only: id 0, no product, action 0, named "Unknown".
    TaskRequest() = default;
    /// Reads the task's tree; throws the property tree's path or data error when "data",
    /// "actionCode", "applicationCode", "parameters", "schedule" or "delay" is missing or unreadable.
    explicit TaskRequest(const boost::property_tree::ptree& tree);
    virtual ~TaskRequest() = default;
    TaskRequest(const TaskRequest&) = default;
    TaskRequest& operator=(const TaskRequest&) = default;

    /// The log form (secret parameter values masked); for logging only.
    explicit operator boost::property_tree::ptree() const;
    /// Whether a parameter of that name is masked in the log form.
    static bool IsSecretParameterName(const std::string& name);

    std::uint32_t id = 0;
    ProductCodes applicationCode = NONE_PRODUCT;
    std::uint32_t actionCode = 0;
    /// Whole seconds since the epoch, when the server gave one.
    std::optional<ActionTimePoint> creationDate;
    std::optional<ActionTimePoint> timeStamp;
    std::string taskName = "Unknown";
    /// Decoded parameter values by name.
    std::map<std::string, std::string> parameters;
    TaskScheduleType schedule;
};

/// Writes the log form as one line of compact JSON.
std::ostream& operator<<(std::ostream& out, const TaskRequest& task);

}  // namespace Korvel::Common
