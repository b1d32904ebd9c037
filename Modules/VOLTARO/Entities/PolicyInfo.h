#pragma once

#include "Modules/VOLTARO/Entities/Energy/EnergyPlanPolicyInfo.h"
#include "Modules/VOLTARO/Entities/ForbiddenPrograms/ForbiddenProgramsPolicyInfo.h"
#include "Modules/VOLTARO/Entities/Restrictions/RestrictionsInfo.h"

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::Voltaro {

/// The energy-plan policy the server assigns to the computer, as read from its JSON file.
class PolicyInfo {
public:
    std::int32_t id = 0;
    std::int32_t version = 0;
    std::uint64_t creationDate = 0;
    std::uint64_t updateDate = 0;
    std::string platform;
    std::string name;
    std::vector<EnergyPlanPolicyInfo> energyPlans;
    /// Empty when the policy has no forbidden-programs section.
    std::unique_ptr<ForbiddenProgramsPolicyInfo> forbiddenPrograms;
    /// Empty when the policy has no restrictions section.
    std::unique_ptr<RestrictionsInfo> restrictions;

    PolicyInfo() = default;
    /// Reads the whole stream as JSON; every error is logged and the record keeps what was read.
    explicit PolicyInfo(std::istream& stream);
    PolicyInfo(const PolicyInfo& other);
    PolicyInfo(PolicyInfo&&) noexcept = default;
    PolicyInfo& operator=(const PolicyInfo& other);
    PolicyInfo& operator=(PolicyInfo&&) noexcept = default;
    ~PolicyInfo() = default;

    /// Reads "settings.energy.energyPlan"; false when it is missing or empty.
    bool SetEnergyPolicies(const boost::property_tree::ptree& tree);
    /// Reads "settings.forbiddenPrograms"; false when it is missing or empty.
    bool SetExecutionPolicies(const boost::property_tree::ptree& tree);
    /// Reads "settings.restrictions"; false when it is missing or empty.
    bool SetRestrictionPolicies(const boost::property_tree::ptree& tree);

    /// The policy written back (restrictions under "settings.usbStorage").
    operator boost::property_tree::ptree() const;
};

/// The tree form as indented JSON.
std::ostream& operator<<(std::ostream& out, const PolicyInfo& policy);

}  // namespace Korvel::Voltaro
