#include "Base/Common/Entities/Configuration/MeterixConfigurationInfo.h"

#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"
#include "Base/Common/Util/PtreeFunctions.h"

#include <ostream>

namespace Korvel::Common {

MeterixConfigurationInfo& MeterixConfigurationInfo::operator=(const boost::property_tree::ptree& tree) {
    inventory = GetOptionalObjectFromPtree<ScheduleInfo>(tree, "inventory");
    softwareUsageConfig = GetOptionalObjectFromPtree<SoftwareUsageInfo>(tree, "softwareUsageConfig");
    if (!softwareUsageConfig) softwareUsageConfig = SoftwareUsageInfo();
    return *this;
}

MeterixConfigurationInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    AddChildIfOptionalHasValue(tree, inventory, "inventory");
    AddChildIfOptionalHasValue(tree, softwareUsageConfig, "softwareUsageConfig");
    return tree;
}

std::ostream& operator<<(std::ostream& out, const MeterixConfigurationInfo& section) {
    return out << Serialize(section);
}

}  // namespace Korvel::Common
