#include "Base/Common/IdentificationSystem/FirstInventory/IpAddressInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Common {

IpAddressInfo::IpAddressInfo(const boost::property_tree::ptree& tree) {
    InventoryFields::ReadValue(tree, "ipAddress", ipAddress, InventoryFields::Coding::Default);
    InventoryFields::ReadValue(tree, "ipMask", ipMask, InventoryFields::Coding::Default);
}

}  // namespace Korvel::Common
