#include "CORE/ActionSystem/ScheduleDTO.h"

namespace Korvel::CORE {

using Common::ActionTimePoint;

namespace {

std::int64_t UnixSeconds(ActionTimePoint time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

ActionTimePoint FromUnixSeconds(std::int64_t seconds) { return ActionTimePoint(std::chrono::seconds(seconds)); }

}  // namespace

ScheduleDTO::ScheduleDTO(const Common::Schedule& schedule)
    : id(schedule.GetActionId()),
      actionCode(schedule.GetActionCode()),
      creationTime(UnixSeconds(schedule.GetCreationTime())),
      nextExecution(UnixSeconds(schedule.GetNextExecution())),
      expiration(schedule.GetExpirationSeconds()),
      period(schedule.GetPeriodSeconds()) {
    for (const auto& [name, value] : schedule.GetParameters().GetMap()) {
        ParameterDTO parameter;
        parameter.name = name;
        parameter.type = static_cast<std::int32_t>(value.which());
        parameter.value = Common::VariantPropertyToString(value);
        parameter.scheduleId = id;
        parameters.push_back(std::move(parameter));
    }
}

ScheduleDTO::operator Common::Schedule() const {
    Common::ActionParameters values;
    for (const auto& parameter : parameters)
        values.SetFromStrString(parameter.name, static_cast<std::uint32_t>(parameter.type), parameter.value);
    Common::ModuleAction action(values);
    action.SetActionId(id);
    action.SetActionCode(actionCode);
    Common::Schedule schedule(action, FromUnixSeconds(nextExecution), expiration, period);
    schedule.SetCreationTime(FromUnixSeconds(creationTime));
    return schedule;
}

}  // namespace Korvel::CORE
