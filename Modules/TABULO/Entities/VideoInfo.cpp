#include "Modules/TABULO/Entities/VideoInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"
#include "Modules/TABULO/Entities/RecordDates.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kVideoInfoFields = std::make_tuple(
    F("driverName", nullptr, &VideoInfo::driverName), F("name", nullptr, &VideoInfo::name),
    F("chipset", nullptr, &VideoInfo::chipset), F("dac", nullptr, &VideoInfo::dac),
    F("size", nullptr, &VideoInfo::size), F("version", nullptr, &VideoInfo::version),
    F("versionBios", nullptr, &VideoInfo::versionBios), F("date", nullptr, &VideoInfo::date, Coding::Default, Compare),
    F("manufacturer", nullptr, &VideoInfo::manufacturer));

}  // namespace

VideoInfo::VideoInfo(const pt::ptree& tree) : date(RecordDates::SecondsFromTree(tree, "date")) {
    ReadFields(tree, *this, kVideoInfoFields);
}

VideoInfo::operator json::JSON() const {
    json::JSON object = ObjectOf(*this, kVideoInfoFields);
    object["date"] = RecordDates::MillisecondsJson(date);
    return object;
}

bool VideoInfo::operator==(const VideoInfo& other) const { return SameFields(*this, other, kVideoInfoFields); }

}  // namespace Korvel::Tabulo
