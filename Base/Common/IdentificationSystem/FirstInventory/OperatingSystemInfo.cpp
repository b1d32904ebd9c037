#include "Base/Common/IdentificationSystem/FirstInventory/OperatingSystemInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Common {

namespace {

using namespace InventoryFields;
using Os = OperatingSystemInfo;

// In tree order; the tree keys are the ones the server knows.
const auto kOperatingSystemInfoFields =
    std::make_tuple(F("name", "name", &Os::name), F("architecture", "architecture", &Os::architecture),
                    F("manufacturer", "manufacturer", &Os::manufacturer), F("kernel", "buildType", &Os::kernel),
                    F("type", "type", &Os::type), F("extra", "csdVersion", &Os::extra),
                    F("version", "version", &Os::version), F("serial", "serial", &Os::serial),
                    F("owner", "registeredUser", &Os::owner), F("company", "organization", &Os::company),
                    F("path", "windowsDirectory", &Os::path), F("language", "osLanguage", &Os::language),
                    F("locale", "locale", &Os::locale), F("platformName", "platform", &Os::platformName));

}  // namespace

OperatingSystemInfo::OperatingSystemInfo(const pt::ptree& tree) : installDate(ParseInstallDate(tree)) {
    ReadFields(tree, *this, kOperatingSystemInfoFields);
}

OperatingSystemInfo::operator json::JSON() const {
    json::JSON result = ObjectOf(*this, kOperatingSystemInfoFields);
    result["installDate"] = installDate ? json::JSON(installDate->count()) : json::JSON(nullptr);
    return result;
}

OperatingSystemInfo::operator pt::ptree() const {
    pt::ptree tree = TreeOf(*this, kOperatingSystemInfoFields);
    if (installDate) Append(tree, "installDate", std::to_string(installDate->count()));
    return tree;
}

std::optional<std::chrono::milliseconds> OperatingSystemInfo::ParseInstallDate(const pt::ptree& tree) {
    const auto value = ConfigurationPtree::GetOptional<std::int64_t>(tree, "installDate");
    if (!value || *value == 0) return std::nullopt;
    return std::chrono::milliseconds(*value);
}

bool OperatingSystemInfo::operator==(const OperatingSystemInfo& other) const {
    return SameFields(*this, other, kOperatingSystemInfoFields) && installDate == other.installDate;
}

}  // namespace Korvel::Common
