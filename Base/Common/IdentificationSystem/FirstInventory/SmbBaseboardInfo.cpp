#include "Base/Common/IdentificationSystem/FirstInventory/SmbBaseboardInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Common {

namespace {

using namespace InventoryFields;
using Board = SmbBaseboardInfo;

const auto kSmbBaseboardInfoFields =
    std::make_tuple(F("baseBoardManufacturer", nullptr, &Board::manufacturer),
                    F("baseBoardProduct", nullptr, &Board::product), F("baseBoardVersion", nullptr, &Board::version),
                    F("baseBoardSerial", nullptr, &Board::serial), F("baseBoardTag", nullptr, &Board::tag));

}  // namespace

SmbBaseboardInfo::SmbBaseboardInfo(const pt::ptree& setupTree) {
    ReadFields(setupTree, *this, kSmbBaseboardInfoFields);
}

void SmbBaseboardInfo::WriteInto(json::JSON& setupObject) const {
    WriteFields(setupObject, *this, kSmbBaseboardInfoFields);
}

bool SmbBaseboardInfo::operator==(const SmbBaseboardInfo& other) const {
    return SameFields(*this, other, kSmbBaseboardInfoFields);
}

}  // namespace Korvel::Common
