#include "Base/Common/Entities/TaskRequest.h"

#include "Base/Common/Security/Base64.h"
#include "Base/Common/Util/AgentVersion.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <ctime>
#include <iomanip>
#include <sstream>

namespace Korvel::Common {

namespace {

using boost::property_tree::ptree;

std::optional<ActionTimePoint> MillisecondsToTime(const boost::optional<std::int64_t>& milliseconds) {
    if (!milliseconds) return std::nullopt;
    return ActionTimePoint(std::chrono::seconds(*milliseconds / 1000));
}

std::string LocalTimeText(const ActionTimePoint& time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    std::ostringstream out;
    out << std::put_time(&local, "%Y-%m-%d %X");
    return out.str();
}

}  // namespace

TaskRequest::TaskRequest(const ptree& tree) {
    const ptree& data = tree.get_child(DATA_FIELD_NAME);
    id = tree.get_optional<std::uint32_t>(ID_FIELD_NAME).value_or(0);
    timeStamp = MillisecondsToTime(tree.get_optional<std::int64_t>(TIME_STAMP_FIELD_NAME));
    creationDate = MillisecondsToTime(tree.get_optional<std::int64_t>(CREATION_DATE_FIELD_NAME));

    actionCode = data.get<std::uint32_t>(ACTION_CODE_FIELD_NAME);
    applicationCode = static_cast<ProductCodes>(data.get<std::int32_t>(APPLICATION_CODE_FIELD_NAME));
    if (const auto name = data.get_optional<std::string>(TASK_NAME_FIELD_NAME)) taskName = *name;
    for (const auto& [name, value] : data.get_child(PARAMETERS_FIELD_NAME)) {
        parameters[name] = Base64Decode(value.data());
    }
    const ptree& when = data.get_child(SCHEDULE_FIELD_NAME);
    schedule.date = MillisecondsToTime(when.get_optional<std::int64_t>(DATE_SUB_FIELD_NAME));
    schedule.delay = std::chrono::minutes(when.get<std::uint32_t>(DELAY_SUB_FIELD_NAME));
}

bool TaskRequest::IsSecretParameterName(const std::string& name) {
    const std::string lower = boost::algorithm::to_lower_copy(name);
    for (const char* word : {"password", "passwd", "secret", "token"}) {
        if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}

TaskRequest::operator ptree() const {
    ptree tree;
    tree.put(ID_FIELD_NAME, std::to_string(id));
    tree.put(APPLICATION_CODE_FIELD_NAME, GetModuleName(static_cast<unsigned>(applicationCode)));
    tree.put(ACTION_CODE_FIELD_NAME, std::to_string(actionCode));
    if (creationDate) tree.put(CREATION_DATE_FIELD_NAME, LocalTimeText(*creationDate));
    if (timeStamp) tree.put(TIME_STAMP_FIELD_NAME, LocalTimeText(*timeStamp));
    tree.put(TASK_NAME_FIELD_NAME, taskName);
    tree.put(TASK_DELAY_MINUTES_FIELD_NAME, std::to_string(schedule.delay.count()));
    if (schedule.date) tree.put(TASK_DATE_FIELD_NAME, LocalTimeText(*schedule.date));
    ptree list;
    for (const auto& [name, value] : parameters) {
        ptree entry;
        entry.put(NAME_FIELD_NAME, name);
        entry.put(VALUE_FIELD_NAME, IsSecretParameterName(name) ? std::string(MASKED_VALUE) : value);
        list.push_back({"", entry});
    }
    tree.add_child(TASK_PARAMETERS_FIELD_NAME, list);
    return tree;
}

std::ostream& operator<<(std::ostream& out, const TaskRequest& task) {
    std::ostringstream json;
    boost::property_tree::write_json(json, ptree(task), false);
    std::string text = json.str();
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return out << text;
}

}  // namespace Korvel::Common
