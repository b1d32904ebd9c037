#include "Base/Common/Entities/Configuration/DelvarConfigurationInfo.h"

#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"
#include "Base/Common/Util/PtreeFunctions.h"

#include <ostream>

namespace Korvel::Common {

DelvarConfigurationInfo& DelvarConfigurationInfo::operator=(const boost::property_tree::ptree& tree) {
    synchronization = GetOptionalObjectFromPtree<ScheduleInfo>(tree, "synchronization");
    return *this;
}

DelvarConfigurationInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    AddChildIfOptionalHasValue(tree, synchronization, "synchronization");
    return tree;
}

std::ostream& operator<<(std::ostream& out, const DelvarConfigurationInfo& section) {
    return out << Serialize(section);
}

}  // namespace Korvel::Common
