#pragma once

#include "Base/Common/Entities/Configuration/ScheduleInfo.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <iosfwd>
#include <optional>

namespace Korvel::Common {

/// The power-management section ("voltaro") of the configuration profile.
class VoltaroConfigurationInfo {
public:
    std::optional<ScheduleInfo> inventory;
    std::optional<ScheduleInfo> synchronization;

    VoltaroConfigurationInfo() = default;
    VoltaroConfigurationInfo(const VoltaroConfigurationInfo&) = default;
    VoltaroConfigurationInfo& operator=(const VoltaroConfigurationInfo&) = default;
    virtual ~VoltaroConfigurationInfo() = default;

    /// Reads the section; missing or bad values leave the schedules absent.
    VoltaroConfigurationInfo& operator=(const boost::property_tree::ptree& tree);
    /// The section's tree.
    operator boost::property_tree::ptree() const;
    bool operator==(const VoltaroConfigurationInfo& other) const = default;
};

/// Prints the section as compact JSON.
std::ostream& operator<<(std::ostream& out, const VoltaroConfigurationInfo& section);

}  // namespace Korvel::Common
