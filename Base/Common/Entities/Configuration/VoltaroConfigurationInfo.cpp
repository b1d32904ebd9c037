#include "Base/Common/Entities/Configuration/VoltaroConfigurationInfo.h"

#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"
#include "Base/Common/Util/PtreeFunctions.h"

#include <ostream>

namespace Korvel::Common {

VoltaroConfigurationInfo& VoltaroConfigurationInfo::operator=(const boost::property_tree::ptree& tree) {
    inventory = GetOptionalObjectFromPtree<ScheduleInfo>(tree, "inventory");
    synchronization = GetOptionalObjectFromPtree<ScheduleInfo>(tree, "synchronization");
    return *this;
}

VoltaroConfigurationInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    AddChildIfOptionalHasValue(tree, inventory, "inventory");
    AddChildIfOptionalHasValue(tree, synchronization, "synchronization");
    return tree;
}

std::ostream& operator<<(std::ostream& out, const VoltaroConfigurationInfo& section) {
    return out << Serialize(section);
}

}  // namespace Korvel::Common
