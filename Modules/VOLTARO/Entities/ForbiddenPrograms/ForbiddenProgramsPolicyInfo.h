#pragma once

#include "Modules/VOLTARO/Entities/ForbiddenPrograms/ApplicationInfo.h"

#include <boost/property_tree/ptree.hpp>

#include <iosfwd>
#include <string>
#include <vector>

namespace Korvel::Voltaro {

/// The forbidden-programs section of a policy: the message shown and the programs stopped.
class ForbiddenProgramsPolicyInfo {
public:
    std::string message;
    std::vector<ApplicationInfo> applications;

    ForbiddenProgramsPolicyInfo() = default;
    /// Reads the section; a structure error is logged and what was read before it is kept.
    explicit ForbiddenProgramsPolicyInfo(const boost::property_tree::ptree& node);

    /// "message", "application".
    operator boost::property_tree::ptree() const;
};

/// The tree form as indented JSON.
std::ostream& operator<<(std::ostream& out, const ForbiddenProgramsPolicyInfo& section);

}  // namespace Korvel::Voltaro
