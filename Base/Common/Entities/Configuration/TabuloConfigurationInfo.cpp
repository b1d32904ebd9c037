#include "Base/Common/Entities/Configuration/TabuloConfigurationInfo.h"

#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"
#include "Base/Common/Util/PtreeFunctions.h"

#include <ostream>

namespace Korvel::Common {

using namespace ConfigurationPtree;

TabuloConfigurationInfo& TabuloConfigurationInfo::operator=(const boost::property_tree::ptree& tree) {
    tabuloInventoryLogon = GetOr<bool>(tree, "tabuloInventoryLogon", false);
    excludedFiles = PtreeChildToStringVector(tree, "excludedFiles");
    excludedPaths = PtreeChildToStringVector(tree, "excludedPaths");
    executablesToScan = PtreeChildToStringVector(tree, "executablesToScan");
    extensionToScan = PtreeChildToStringVector(tree, "extensionToScan");
    tabuloInventory = GetOptionalObjectFromPtree<ScheduleInfo>(tree, "tabuloInventory");
    filrexIncremental = GetOptionalObjectFromPtree<ScheduleInfo>(tree, "filrexIncremental");
    filrexInventory = GetOptionalObjectFromPtree<ScheduleInfo>(tree, "filrexInventory");
    synchronization = GetOptionalObjectFromPtree<ScheduleInfo>(tree, "synchronization");
    return *this;
}

TabuloConfigurationInfo::operator boost::property_tree::ptree() const {
    boost::property_tree::ptree tree;
    tree.put("tabuloInventoryLogon", BoolText(tabuloInventoryLogon));
    tree.add_child("excludedFiles", GetChildArrayFromVector(excludedFiles));
    tree.add_child("excludedPaths", GetChildArrayFromVector(excludedPaths));
    tree.add_child("executablesToScan", GetChildArrayFromVector(executablesToScan));
    tree.add_child("extensionToScan", GetChildArrayFromVector(extensionToScan));
    AddChildIfOptionalHasValue(tree, tabuloInventory, "tabuloInventory");
    AddChildIfOptionalHasValue(tree, filrexIncremental, "filrexIncremental");
    AddChildIfOptionalHasValue(tree, filrexInventory, "filrexInventory");
    AddChildIfOptionalHasValue(tree, synchronization, "synchronization");
    return tree;
}

std::ostream& operator<<(std::ostream& out, const TabuloConfigurationInfo& section) {
    return out << Serialize(section);
}

}  // namespace Korvel::Common
