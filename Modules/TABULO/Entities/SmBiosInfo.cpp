#include "Modules/TABULO/Entities/SmBiosInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"
#include "Modules/TABULO/Entities/RecordDates.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kSmBiosInfoFields = std::make_tuple(
    F("version", nullptr, &SmBiosInfo::version), F("date", nullptr, &SmBiosInfo::date, Coding::Default, Compare),
    F("manufacturer", nullptr, &SmBiosInfo::manufacturer), F("romSize", nullptr, &SmBiosInfo::romSize));

}  // namespace

SmBiosInfo::SmBiosInfo(const pt::ptree& tree) : date(RecordDates::SecondsFromTree(tree, "date")) {
    ReadFields(tree, *this, kSmBiosInfoFields);
}

SmBiosInfo::operator json::JSON() const {
    json::JSON object = ObjectOf(*this, kSmBiosInfoFields);
    object["date"] = RecordDates::MillisecondsJson(date);
    return object;
}

bool SmBiosInfo::operator==(const SmBiosInfo& other) const { return SameFields(*this, other, kSmBiosInfoFields); }

}  // namespace Korvel::Tabulo
