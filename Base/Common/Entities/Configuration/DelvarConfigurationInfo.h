#pragma once

#include "Base/Common/Entities/Configuration/ScheduleInfo.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <iosfwd>
#include <optional>

namespace Korvel::Common {

/// The software-delivery section ("delvar") of the configuration profile.
class DelvarConfigurationInfo {
public:
    std::optional<ScheduleInfo> synchronization;

    /// Reads the section; a missing or bad schedule stays absent.
    DelvarConfigurationInfo& operator=(const boost::property_tree::ptree& tree);
    /// The section's tree.
    operator boost::property_tree::ptree() const;
    bool operator==(const DelvarConfigurationInfo& other) const = default;
};

/// Prints the section as compact JSON ("" without a schedule).
std::ostream& operator<<(std::ostream& out, const DelvarConfigurationInfo& section);

}  // namespace Korvel::Common
