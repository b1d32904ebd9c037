#pragma once

#include <cstdint>
#include <string>

namespace Korvel::CORE {

/// One stored parameter row of a schedule.
struct ParameterDTO {
    /// Row id given by the database.
    std::uint64_t id = 0;
    std::string name;
    /// Kind number of the value (its alternative in the action value).
    std::int32_t type = 0;
    /// The value's text form.
    std::string value;
    /// Id of the owning schedule.
    std::uint64_t scheduleId = 0;
};

}  // namespace Korvel::CORE
