#include "Base/Common/IdentificationSystem/FirstInventory/SmbBaseboardInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Common {

namespace {

using namespace InventoryFields;
using Part = SmbBaseboardInfo;

const auto kFields = std::make_tuple(
    F("baseBoardManufacturer", nullptr, &Part::manufacturer), F("baseBoardProduct", nullptr, &Part::product),
    F("baseBoardVersion", nullptr, &Part::version), F("baseBoardSerial", nullptr, &Part::serial),
    F("baseBoardTag", nullptr, &Part::tag));

}  // namespace

SmbBaseboardInfo::SmbBaseboardInfo(const pt::ptree& setupTree) { ReadFields(setupTree, *this, kFields); }

void SmbBaseboardInfo::WriteInto(json::JSON& setupObject) const { WriteFields(setupObject, *this, kFields); }

bool SmbBaseboardInfo::operator==(const SmbBaseboardInfo& other) const { return SameFields(*this, other, kFields); }

}  // namespace Korvel::Common
