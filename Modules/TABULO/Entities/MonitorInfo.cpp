#include "Modules/TABULO/Entities/MonitorInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"
#include "Modules/TABULO/Entities/RecordDates.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kMonitorInfoFields = std::make_tuple(
    F("manufacturer", nullptr, &MonitorInfo::manufacturer), F("model", nullptr, &MonitorInfo::model),
    F("name", nullptr, &MonitorInfo::name), F("serial", nullptr, &MonitorInfo::serial),
    F("date", nullptr, &MonitorInfo::date, Coding::Default, Compare), F("revision", nullptr, &MonitorInfo::revision));

}  // namespace

MonitorInfo::MonitorInfo(const pt::ptree& tree) : date(RecordDates::SecondsFromTree(tree, "date")) {
    ReadFields(tree, *this, kMonitorInfoFields);
}

MonitorInfo::operator json::JSON() const {
    json::JSON object = ObjectOf(*this, kMonitorInfoFields);
    object["date"] = RecordDates::MillisecondsJson(date);
    return object;
}

bool MonitorInfo::operator==(const MonitorInfo& other) const { return SameFields(*this, other, kMonitorInfoFields); }

}  // namespace Korvel::Tabulo
