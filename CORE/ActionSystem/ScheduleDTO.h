#pragma once

#include "Base/Common/ActionSystem/Schedule.h"
#include "CORE/ActionSystem/ParameterDTO.h"

#include <cstdint>
#include <vector>

namespace Korvel::CORE {

/// A schedule as its stored rows hold it: times in Unix seconds, parameters as texts.
struct ScheduleDTO {
    ScheduleDTO() = default;
    /// The stored form of a schedule (times cut to whole seconds, parameters in name order).
    explicit ScheduleDTO(const Common::Schedule& schedule);
    /// The schedule the rows describe: not synchronous, no function; unparsable parameters are left out.
    operator Common::Schedule() const;

    std::uint32_t id = 0;
    std::uint32_t actionCode = 0;
    std::int64_t creationTime = 0;
    std::int64_t nextExecution = 0;
    std::int64_t expiration = 0;
    std::int64_t period = 0;
    std::vector<ParameterDTO> parameters;
};

}  // namespace Korvel::CORE
