#include "Base/Common/Entities/Configuration/PatchroConfigurationInfo.h"

#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"
#include "Base/Common/Util/PtreeFunctions.h"

#include <ostream>

namespace Korvel::Common {

using namespace ConfigurationPtree;

PatchroConfigurationInfo& PatchroConfigurationInfo::operator=(const boost::property_tree::ptree& tree) {
    patchroInventoryLogon = GetOr<bool>(tree, "patchroInventoryLogon", false);
    inventory = GetOptionalObjectFromPtree<ScheduleInfo>(tree, "inventory");
    synchronization = GetOptionalObjectFromPtree<ScheduleInfo>(tree, "synchronization");
    return *this;
}

PatchroConfigurationInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("patchroInventoryLogon", BoolText(patchroInventoryLogon));
    AddChildIfOptionalHasValue(tree, synchronization, "synchronization");
    AddChildIfOptionalHasValue(tree, inventory, "inventory");
    return tree;
}

std::ostream& operator<<(std::ostream& out, const PatchroConfigurationInfo& section) {
    return out << Serialize(section);
}

}  // namespace Korvel::Common
