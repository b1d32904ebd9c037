#pragma once

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Korvel::Voltaro {

/// One hour of the week an energy plan covers ("scheduler" element); apart from the profile's
/// Common::ScheduleInfo.
class ScheduleInfo {
public:
    /// 0 Sunday … 6 Saturday.
    std::uint8_t weekday = 0;
    std::uint8_t hour = 0;
    std::int32_t planId = 1;

    ScheduleInfo() = default;
    /// Reads the element; a missing day is logged and leaves the entry as it stands.
    explicit ScheduleInfo(const boost::property_tree::ptree& node);

    /// "day" (the number), "hour", "planId".
    operator boost::property_tree::ptree() const;
    bool operator==(const ScheduleInfo& other) const = default;

    /// The weekday of a day name, blanks and case ignored; 0 for any other text.
    static std::uint8_t GetDay(const std::string& text);
};

/// The tree form as compact JSON.
std::ostream& operator<<(std::ostream& out, const ScheduleInfo& schedule);

}  // namespace Korvel::Voltaro
