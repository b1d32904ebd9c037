#include "Base/Common/IdentificationSystem/FirstInventory/ProcessorInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Common {

namespace {

using namespace InventoryFields;
using Processor = ProcessorInfo;

const auto kProcessorInfoFields = std::make_tuple(
    F("populated", nullptr, &Processor::populated), F("coreCount", nullptr, &Processor::coreCount),
    F("index", nullptr, &Processor::index), F("frequency", nullptr, &Processor::frequency),
    F("speed", nullptr, &Processor::speed), F("state", nullptr, &Processor::state),
    F("logicalProcessors", nullptr, &Processor::logicalProcessors),
    F("family", nullptr, &Processor::family, Coding::ThroughWide), F("manufacturer", nullptr, &Processor::manufacturer),
    F("serial", nullptr, &Processor::serial), F("socket", nullptr, &Processor::socket),
    F("upgrade", nullptr, &Processor::upgrade, Coding::ThroughWide),
    F("model", nullptr, &Processor::model, Coding::ThroughWide));

}  // namespace

ProcessorInfo::ProcessorInfo(const pt::ptree& tree) : cache(ParseCacheList(tree)), features(ParseFeaturesList(tree)) {
    ReadFields(tree, *this, kProcessorInfoFields);
}

ProcessorInfo::operator json::JSON() const {
    json::JSON result = ObjectOf(*this, kProcessorInfoFields);
    result["cache"] = WriteCache(cache);
    result["features"] = WriteFeatures(features);
    if (!vpro.empty()) result["vpro"] = vpro;
    return result;
}

ProcessorInfo::operator pt::ptree() const {
    pt::ptree tree;
    Append(tree, "Id", TreeText(index, Coding::Default));
    Append(tree, "Manufacturer", manufacturer);
    Append(tree, "Version", model);
    if (!vpro.empty()) Append(tree, "Vpro", vpro);
    Append(tree, "Populated", TreeText(populated, Coding::Default));
    Append(tree, "Status", TreeText(static_cast<std::int8_t>(state), Coding::Default));
    Append(tree, "Cores", TreeText(coreCount, Coding::Default));
    Append(tree, "Speed", TreeText(speed, Coding::Default));
    return tree;
}

bool ProcessorInfo::operator==(const ProcessorInfo& other) const {
    return SameFields(*this, other, kProcessorInfoFields) && cache == other.cache && features == other.features;
}

std::vector<CSmbCacheInfo> ProcessorInfo::ParseCacheList(const pt::ptree& tree) {
    return ReadList<CSmbCacheInfo>(tree, "cache");
}

std::vector<wxString> ProcessorInfo::ParseFeaturesList(const pt::ptree& tree) {
    return ReadList<wxString>(tree, "features");
}

json::JSON ProcessorInfo::WriteCache(const std::vector<CSmbCacheInfo>& caches) {
    return FreshList(caches, [](const CSmbCacheInfo& entry) { return entry.Json(); });
}

json::JSON ProcessorInfo::WriteFeatures(const std::vector<wxString>& features) {
    return FreshList(features, JsonValue<wxString>);
}

}  // namespace Korvel::Common
