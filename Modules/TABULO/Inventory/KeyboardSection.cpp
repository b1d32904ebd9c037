#include "Modules/TABULO/Inventory/KeyboardSection.h"

#include "Base/Common/Mac/MacXMLToJSONParser.h"
#include "Base/Common/Util/CommandRunner.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/StringFunctions.h"
#include "Base/Common/Util/WxStringFromStdString.h"

#include <boost/property_tree/ptree.hpp>

#include <exception>
#include <sstream>

namespace Korvel::Tabulo {

namespace {

namespace pt = boost::property_tree;

// The "array" of a listing converted from its "plist.array"; empty when it has none.
pt::ptree ListingArray(const std::string& listing) {
    pt::ptree tree;
    Korvel::Common::MacXMLToJSONParser parser(listing, tree);
    parser.Parse("plist.array");
    return tree.get_child("array", pt::ptree());
}

bool NamesKeyboard(std::string name) {
    for (char& letter : name)
        if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
    return name.find("keyboard") != std::string::npos;
}

wxString TrimmedValue(const pt::ptree& properties, const char* key) {
    return WxStringFromStdString(trim_copy(properties.get<std::string>(key, "")));
}

KeyboardInfo KeyboardOf(const pt::ptree& properties, const char* type, const char* productId, const char* description,
                        const char* manufacturer, const KeyboardSection::LayoutSource& layout) {
    KeyboardInfo keyboard;
    keyboard.pnpDeviceId = TrimmedValue(properties, productId);
    keyboard.type = type;
    keyboard.layout = layout();
    keyboard.language = keyboard.layout;
    keyboard.description = TrimmedValue(properties, description);
    keyboard.manufacturer = TrimmedValue(properties, manufacturer);
    return keyboard;
}

const pt::ptree& ChildOrEmpty(const pt::ptree& tree, const char* key) {
    static const pt::ptree EMPTY;
    const auto child = tree.get_child_optional(key);
    return child ? *child : EMPTY;
}

}  // namespace

void KeyboardSection::ParseUsbKeyboards(const std::string& listing, const LayoutSource& layout,
                                        std::list<KeyboardInfo>& keyboards) {
    for (const auto& [unusedType, dataType] : ListingArray(listing))
        for (const auto& [unusedBus, bus] : ChildOrEmpty(dataType, "_items"))
            for (const auto& [unusedDevice, device] : ChildOrEmpty(bus, "_items")) {
                const auto name = device.get_optional<std::string>("_name");
                if (!name || !NamesKeyboard(*name)) continue;
                keyboards.push_back(KeyboardOf(device, "USB", "product_id", "vendor_id", "manufacturer", layout));
            }
}

void KeyboardSection::ParseBluetoothKeyboards(const std::string& listing, const LayoutSource& layout,
                                              std::list<KeyboardInfo>& keyboards) {
    for (const auto& [unusedType, dataType] : ListingArray(listing))
        for (const auto& [unusedItem, item] : ChildOrEmpty(dataType, "_items"))
            for (const auto& [unusedTitle, title] : ChildOrEmpty(item, "device_title"))
                for (const auto& [name, properties] : title) {
                    if (!NamesKeyboard(name)) continue;
                    keyboards.push_back(KeyboardOf(properties, "Bluetooth", "device_productID", "device_addr",
                                                   "device_manufacturer", layout));
                }
}

wxString KeyboardSection::ParseLayout(const std::string& answer) {
    static const std::string MARKER = "\"KeyboardLayout Name\" =";
    std::istringstream lines(answer);
    for (std::string line; std::getline(lines, line);) {
        const auto marker = line.find(MARKER);
        if (marker == std::string::npos) continue;
        const auto start = marker + MARKER.size();
        const auto end = line.find(';', start);
        if (end == std::string::npos) return {};
        std::string name = line.substr(start, end - start);
        std::erase(name, '"');
        return WxStringFromStdString(trim_copy(name));
    }
    return {};
}

wxString KeyboardSection::GetLayout() {
    return ParseLayout(Korvel::Common::CommandRunner::ExecCommand(LAYOUT_COMMAND));
}

void KeyboardSection::GetUSBInfo(std::list<KeyboardInfo>& keyboards) {
    ParseUsbKeyboards(
        Korvel::Common::CommandRunner::ExecCommand(USB_COMMAND), [this] { return GetLayout(); }, keyboards);
}

void KeyboardSection::GetBluetoothInfo(std::list<KeyboardInfo>& keyboards) {
    ParseBluetoothKeyboards(
        Korvel::Common::CommandRunner::ExecCommand(BLUETOOTH_COMMAND), [this] { return GetLayout(); }, keyboards);
}

void KeyboardSection::GetSPIInfo(std::list<KeyboardInfo>& /*keyboards*/) {
    KLOG_DBG(" Not implemented for keyboard with spi communication ");
}

void KeyboardSection::GetInfo(std::list<KeyboardInfo>& keyboards) {
    try {
        GetUSBInfo(keyboards);
    } catch (const std::exception& error) {
        KLOG_ERR(std::string("Error getting USB Keyboard info: ") + error.what());
    }
    try {
        GetBluetoothInfo(keyboards);
    } catch (const std::exception& error) {
        KLOG_ERR(std::string("Error getting Bluetooth Keyboard info: ") + error.what());
    }
    GetSPIInfo(keyboards);
}

}  // namespace Korvel::Tabulo
