#include "Base/Common/IdentificationSystem/FirstInventory/SmbChassisInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Common {

namespace {

using namespace InventoryFields;
using Chassis = SmbChassisInfo;

const auto kSmbChassisInfoFields = std::make_tuple(
    F("locked", nullptr, &Chassis::locked), F("chassisTag", nullptr, &Chassis::tag),
    F("chassisManufacturer", nullptr, &Chassis::manufacturer), F("chassisSecurity", nullptr, &Chassis::security),
    F("chassisSerial", nullptr, &Chassis::serial, Coding::Default, Json),
    F("chassisVersion", nullptr, &Chassis::version), F("chassisType", nullptr, &Chassis::type));

}  // namespace

SmbChassisInfo::SmbChassisInfo(const pt::ptree& setupTree) { ReadFields(setupTree, *this, kSmbChassisInfoFields); }

void SmbChassisInfo::WriteInto(json::JSON& setupObject) const {
    WriteFields(setupObject, *this, kSmbChassisInfoFields);
}

bool SmbChassisInfo::operator==(const SmbChassisInfo& other) const {
    return SameFields(*this, other, kSmbChassisInfoFields);
}

}  // namespace Korvel::Common
