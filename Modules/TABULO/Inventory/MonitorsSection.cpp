#include "Modules/TABULO/Inventory/MonitorsSection.h"

#include "Base/Common/Mac/MacXMLToJSONParser.h"
#include "Base/Common/Util/CommandRunner.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/WxStringFromStdString.h"
#include "Modules/TABULO/Inventory/EdidFunctions.h"

#include <boost/property_tree/ptree.hpp>

#include <sstream>

namespace Korvel::Tabulo {

MonitorInfo MonitorsSection::DecodeEdid(const std::string& edid) {
    MonitorInfo display;
    display.manufacturer = getIDManufacturer(edid.substr(16, 4));
    display.model = display.manufacturer + getProductCode(edid.substr(20, 4));
    display.revision = getEDIDVersion(edid.substr(36, 4));
    const std::vector<Descriptor> descriptors = {
        getDescriptor(edid.substr(144, 36)), getDescriptor(edid.substr(180, 36)), getDescriptor(edid.substr(216, 36))};
    display.name = getName(descriptors);
    display.serial = getSerial(descriptors, edid.substr(24, 8));
    display.date = getDate(edid.substr(32, 4));
    return display;
}

void MonitorsSection::ParseEdidLines(const std::string& lines, std::list<MonitorInfo>& displays) {
    std::istringstream stream(lines);
    for (std::string line; std::getline(stream, line);) {
        if (line.size() < MINIMUM_EDID_DIGITS) {
            KLOG_WRN("Skipping display with incomplete EDID data (" + std::to_string(line.size()) + " hex digits)");
            continue;
        }
        displays.push_back(DecodeEdid(line));
    }
}

bool MonitorsSection::ParseDisplayList(const std::string& listing, std::list<MonitorInfo>& displays) {
    namespace pt = boost::property_tree;
    pt::ptree tree;
    Korvel::Common::MacXMLToJSONParser parser(listing, tree);
    parser.Parse("plist.array");
    const pt::ptree none;
    for (const auto& [unusedType, dataType] : tree.get_child("array", none))
        for (const auto& [unusedCard, card] : dataType.get_child("_items", none))
            for (const auto& listed : card.get_child("spdisplays_ndrvs", none)) {
                const pt::ptree& entry = listed.second;
                const auto text = [&entry](const char* key) { return entry.get<std::string>(key, ""); };
                const std::string vendor = text("_spdisplays_display-vendor-id");
                if (vendor == UNKNOWN_VENDOR) return false;
                MonitorInfo display;
                display.manufacturer = getIDManufacturer(vendor);
                display.model = display.manufacturer +
                                getIDManufacturer(getProductCode(text("_spdisplays_display-product-id")).utf8_string());
                display.name = WxStringFromStdString(text("_name"));
                display.serial = WxStringFromStdString(text("_spdisplays_display-serial-number"));
                display.date = getDate(text("_spdisplays_display-week") + text("_spdisplays_display-year"));
                displays.push_back(std::move(display));
            }
    return true;
}

void MonitorsSection::GetInfo(std::list<MonitorInfo>& displays) {
    KLOG_ENTER();
    const std::string edid = Korvel::Common::CommandRunner::ExecCommand(EDID_COMMAND);
    if (!edid.empty()) {
        ParseEdidLines(edid, displays);
    } else {
        // A display list tool that printed nothing (absent, or ended by its time bound) lists no display.
        const std::string listing = Korvel::Common::CommandRunner::ExecCommand(DISPLAYS_COMMAND);
        if (listing.find_first_not_of(" \t\r\n") != std::string::npos && !ParseDisplayList(listing, displays)) return;
    }
    KLOG_EXIT();
}

}  // namespace Korvel::Tabulo
