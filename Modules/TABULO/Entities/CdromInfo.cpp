#include "Modules/TABULO/Entities/CdromInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"
#include "Modules/TABULO/Entities/JsonChild.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

// The texts are decoded from UTF-8 like the sibling records: a locale reading would lose every
// non-ASCII text under the service's C locale, and the drive would differ from itself on every run.
const auto kCdromInfoFields =
    std::make_tuple(F("busType", nullptr, &CdromInfo::busType), F("manufacturer", nullptr, &CdromInfo::manufacturer),
                    F("mediaType", nullptr, &CdromInfo::mediaType), F("model", nullptr, &CdromInfo::model),
                    F("pnpDeviceId", nullptr, &CdromInfo::pnpDeviceId), F("serial", nullptr, &CdromInfo::serial));

}  // namespace

CdromInfo::CdromInfo(const pt::ptree& tree) : logicalDisk(ParseLogicalDisks(tree)), features(ParseFeatures(tree)) {
    ReadFields(tree, *this, kCdromInfoFields);
}

CdromInfo::operator json::JSON() const {
    json::JSON object = ObjectOf(*this, kCdromInfoFields);
    object["logicalDisk"] = StringListToJsonChild(logicalDisk);
    object["features"] = WriteFeatures(features);
    return object;
}

bool CdromInfo::operator==(const CdromInfo& other) const {
    return SameFields(*this, other, kCdromInfoFields) && logicalDisk == other.logicalDisk && features == other.features;
}

std::list<Korvel::Common::LogicalDiskInfo> CdromInfo::ParseLogicalDisks(const pt::ptree& tree) {
    const auto child = tree.get_child_optional("logicalDisk");
    if (!child) return {};
    return LoadRecords<std::list<Korvel::Common::LogicalDiskInfo>>(*child);
}

std::set<wxString> CdromInfo::ParseFeatures(const pt::ptree& tree) {
    std::set<wxString> result;
    for (const auto& text : ReadList<wxString>(tree, "features")) result.insert(text);
    return result;
}

json::JSON CdromInfo::WriteFeatures(const std::set<wxString>& features) {
    json::JSON array;
    for (const auto& feature : features) array.append(Utf8(feature));
    return array;
}

}  // namespace Korvel::Tabulo
