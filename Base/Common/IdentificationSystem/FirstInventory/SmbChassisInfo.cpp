#include "Base/Common/IdentificationSystem/FirstInventory/SmbChassisInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Common {

namespace {

using namespace InventoryFields;
using Part = SmbChassisInfo;

const auto kFields = std::make_tuple(
    F("locked", nullptr, &Part::locked), F("chassisTag", nullptr, &Part::tag),
    F("chassisManufacturer", nullptr, &Part::manufacturer), F("chassisSecurity", nullptr, &Part::security),
    F("chassisSerial", nullptr, &Part::serial, Coding::Default, Json), F("chassisVersion", nullptr, &Part::version),
    F("chassisType", nullptr, &Part::type));

}  // namespace

SmbChassisInfo::SmbChassisInfo(const pt::ptree& setupTree) { ReadFields(setupTree, *this, kFields); }

void SmbChassisInfo::WriteInto(json::JSON& setupObject) const { WriteFields(setupObject, *this, kFields); }

bool SmbChassisInfo::operator==(const SmbChassisInfo& other) const { return SameFields(*this, other, kFields); }

}  // namespace Korvel::Common
