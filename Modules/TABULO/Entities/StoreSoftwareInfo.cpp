#include "Modules/TABULO/Entities/StoreSoftwareInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kStoreSoftwareInfoFields = std::make_tuple(
    F("architecture", nullptr, &StoreSoftwareInfo::architecture), F("display", nullptr, &StoreSoftwareInfo::display),
    F("installPath", nullptr, &StoreSoftwareInfo::installPath),
    F("manufacturer", nullptr, &StoreSoftwareInfo::manufacturer), F("name", nullptr, &StoreSoftwareInfo::name),
    F("patch", nullptr, &StoreSoftwareInfo::patch), F("programId", nullptr, &StoreSoftwareInfo::programId),
    F("systemComponent", nullptr, &StoreSoftwareInfo::systemComponent),
    F("uninstallString", nullptr, &StoreSoftwareInfo::uninstallString),
    F("version", nullptr, &StoreSoftwareInfo::version));

// The stored milliseconds as a time point; 0 when missing, not a number or beyond its range.
StoreSoftwareInfo::TimePoint ReadStoreDate(const pt::ptree& tree) {
    constexpr std::int64_t limit = std::chrono::microseconds::max().count() / 1000;
    const auto milliseconds = Korvel::Common::ConfigurationPtree::GetOr<std::int64_t>(tree, "date", 0);
    if (milliseconds > limit || milliseconds < -limit) return {};
    return StoreSoftwareInfo::TimePoint(std::chrono::milliseconds(milliseconds));
}

}  // namespace

StoreSoftwareInfo::StoreSoftwareInfo(const pt::ptree& tree)
    : date(ReadStoreDate(tree)), languages(LoadLanguagesFromTree(tree)) {
    ReadFields(tree, *this, kStoreSoftwareInfoFields);
}

StoreSoftwareInfo::operator json::JSON() const {
    if (programId.empty()) return {};
    json::JSON object = ObjectOf(*this, kStoreSoftwareInfoFields);
    object["date"] = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    json::JSON names;
    for (const auto& language : languages) names.append(Utf8(language));
    object["languages"] = std::move(names);
    return object;
}

bool StoreSoftwareInfo::operator==(const StoreSoftwareInfo& other) const {
    return SameFields(*this, other, kStoreSoftwareInfoFields) && date == other.date && languages == other.languages;
}

std::list<wxString> StoreSoftwareInfo::LoadLanguagesFromTree(const pt::ptree& tree) {
    const auto languages = ReadList<wxString>(tree, "languages");
    return {languages.begin(), languages.end()};
}

}  // namespace Korvel::Tabulo
