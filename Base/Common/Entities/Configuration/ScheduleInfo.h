#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <chrono>
#include <iosfwd>

namespace Korvel::Common {

/// When a periodic action starts and how often it repeats.
class ScheduleInfo {
public:
    /// Repeat period; 0 when not given.
    std::chrono::seconds period{0};
    /// First start (whole seconds since 1970-01-01 UTC); the epoch when not given.
    std::chrono::sys_seconds startTime{};

    /// Reads "period" and "startTime"; missing or bad values give 0.
    ScheduleInfo& operator=(const boost::property_tree::ptree& tree);
    /// The schedule's tree.
    operator boost::property_tree::ptree() const;
    bool operator==(const ScheduleInfo& other) const = default;
};

/// Prints the schedule as compact JSON.
std::ostream& operator<<(std::ostream& out, const ScheduleInfo& schedule);

}  // namespace Korvel::Common
