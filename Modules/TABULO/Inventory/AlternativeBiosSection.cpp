#include "Modules/TABULO/Inventory/AlternativeBiosSection.h"

#include "Base/Common/Mac/AppleFundation.h"
#include "Base/Common/Mac/MacXMLToJSONParser.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Security/Base64Coder.h"
#include "Base/Common/Util/CommandRunner.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/TimeFunctions.h"
#include "Base/Common/Util/WxStringFromStdString.h"

#include <boost/property_tree/ptree.hpp>

#include <ctime>
#include <iomanip>
#include <sstream>

namespace Korvel::Tabulo {

namespace {

namespace Platform = Korvel::Common::Platform;

bool HasProperty(const Platform::CfValuePtr& properties, const char* key) {
    if (!properties || properties->kind != Platform::CfValue::Kind::Dictionary) return false;
    for (const auto& [name, value] : properties->dictionary)
        if (name.kind == Platform::CfValue::Kind::String && name.text == key) return true;
    return false;
}

bool HasText(const std::string& text) { return text.find_first_not_of(" \t\r\n") != std::string::npos; }

}  // namespace

std::int64_t AlternativeBiosSection::TimeStamp(const std::string& text) {
    std::tm fields{};
    std::istringstream in(text);
    in >> std::get_time(&fields, TIME_STAMP_PATTERN);
    if (in.fail()) return 0;
    return std::chrono::duration_cast<std::chrono::seconds>(
               StringToTimePoint(text, TIME_STAMP_PATTERN).time_since_epoch())
        .count();
}

std::string AlternativeBiosSection::BootRomVersion(const std::string& report) {
    namespace pt = boost::property_tree;
    pt::ptree tree;
    Korvel::Common::MacXMLToJSONParser parser(report, tree);
    parser.Parse("plist.array");
    std::string version;
    const pt::ptree none;
    for (const auto& [unusedKey, section] : tree.get_child("array", none)) {
        if (section.get<std::string>("_dataType", "") != "SPHardwareDataType") continue;
        for (const auto& [unusedItem, item] : section.get_child("_items", none))
            if (const auto found = item.get_optional<std::string>("boot_rom_version")) version = *found;
    }
    return version;
}

std::string AlternativeBiosSection::FirmwareVersion(const std::string& deviceTree) {
    namespace pt = boost::property_tree;
    constexpr std::string_view MARK = "iBoot-";
    pt::ptree tree;
    Korvel::Common::MacXMLToJSONParser parser(deviceTree, tree);
    parser.Parse("plist");
    const auto node = Korvel::Common::MacXMLToJSONParser::SearchNode(tree, "system-firmware-version");
    if (!node) return {};
    for (std::string run : Korvel::Common::Base64Coder::DecodeStringBytes(node->data())) {
        const auto mark = run.find(MARK);
        if (mark == std::string::npos) continue;
        return run.erase(mark, MARK.size());
    }
    return {};
}

void AlternativeBiosSection::GetInfo(SmBiosInfo& bios) {
    Platform::IRegistry& registry = Platform::Registry();
    const Platform::RegistryObject platform = registry.MatchingService(PLATFORM_CLASS);
    if (platform == 0) {
        KLOG_ERR(NO_PLATFORM);
        return;
    }
    const Platform::CfValuePtr properties = registry.Properties(platform);
    registry.Release(platform);
    if (HasProperty(properties, "time-stamp"))
        bios.date = TimeStamp(
            Korvel::Common::AppleFundation::GetCFDictionaryStringProperty(properties, "time-stamp").utf8_string());
    if (HasProperty(properties, "manufacturer"))
        bios.manufacturer = Korvel::Common::AppleFundation::GetCFDictionaryStringProperty(properties, "manufacturer");

    // A tool that printed nothing (absent here, or ended by its time bound) reports no version.
    const std::string report = Korvel::Common::CommandRunner::ExecCommand(HARDWARE_COMMAND);
    if (HasText(report)) {
        const std::string version = BootRomVersion(report);
        if (!version.empty()) bios.version = WxStringFromStdString(version);
    }
    if (!bios.version.empty()) return;
    const std::string deviceTree = Korvel::Common::CommandRunner::ExecCommand(DEVICE_TREE_COMMAND);
    if (HasText(deviceTree)) bios.version = WxStringFromStdString(FirmwareVersion(deviceTree));
}

}  // namespace Korvel::Tabulo
