#pragma once

#include "Modules/VOLTARO/Entities/Energy/ActionInfo.h"
#include "Modules/VOLTARO/Entities/Energy/ScheduleInfo.h"

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace Korvel::Voltaro {

/// One energy plan of a policy: its power actions and the hours of the week it covers.
class EnergyPlanPolicyInfo {
public:
    std::uint32_t id = 0;
    std::string name;
    std::string description;
    /// Id of the policy the plan came with, set by the policy reader.
    std::int32_t policyId = 0;
    std::vector<ActionInfo> actions;
    std::vector<ScheduleInfo> schedule;

    EnergyPlanPolicyInfo() = default;
    /// Reads the element: actions numbered 1, 2, … and every entry given the plan's id; a
    /// structure error is logged and what was read before it is kept.
    explicit EnergyPlanPolicyInfo(const boost::property_tree::ptree& node);

    /// "id", "name", "description", "energyAction", "scheduler" (the policy id is not written).
    operator boost::property_tree::ptree() const;
};

/// The tree form as compact JSON.
std::ostream& operator<<(std::ostream& out, const EnergyPlanPolicyInfo& plan);

}  // namespace Korvel::Voltaro
