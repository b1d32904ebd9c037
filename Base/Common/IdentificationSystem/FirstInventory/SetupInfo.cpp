#include "Base/Common/IdentificationSystem/FirstInventory/SetupInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

#include <tuple>

namespace Korvel::Common {

namespace {

using namespace InventoryFields;
using Setup = SetupInfo;

const auto kSetupInfoFields =
    std::make_tuple(F("smbiosVersion", nullptr, &Setup::smbiosVersion), F("cloudId", nullptr, &Setup::cloudId));

}  // namespace

SetupInfo::SetupInfo(const pt::ptree& tree) : baseBoard(tree), chassis(tree) {
    system = SmbSystemInfo(tree);
    ReadFields(tree, *this, kSetupInfoFields);
}

SetupInfo::operator json::JSON() const {
    json::JSON result = ObjectOf(*this, kSetupInfoFields);
    baseBoard.WriteInto(result);
    chassis.WriteInto(result);
    system.WriteInto(result);
    return result;
}

SetupInfo::operator pt::ptree() const {
    pt::ptree tree;
    Append(tree, "BaseboardManufacturer", baseBoard.manufacturer);
    Append(tree, "ChassisManufacturer", chassis.manufacturer);
    Append(tree, "Model", baseBoard.product);
    Append(tree, "Serial", baseBoard.serial);
    Append(tree, "SystemManufacturer", system.manufacturer);
    return tree;
}

bool SetupInfo::operator==(const SetupInfo& other) const {
    return std::tie(baseBoard, chassis, system) == std::tie(other.baseBoard, other.chassis, other.system) &&
           SameFields(*this, other, kSetupInfoFields);
}

}  // namespace Korvel::Common
