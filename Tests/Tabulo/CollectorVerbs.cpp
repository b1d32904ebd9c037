#include "Tests/Tabulo/CollectorVerbs.h"

#include "Base/Common/DataAccess/JSON.h"
#include "Modules/TABULO/Actions/Mac/RemoteAdministration.h"
#include "Modules/TABULO/Entities/JsonChild.h"
#include "Modules/TABULO/Inventory/CSharedResourcesSection.h"
#include "Modules/TABULO/Inventory/CdromSection.h"
#include "Modules/TABULO/Inventory/HardwareSection.h"
#include "Modules/TABULO/Inventory/KeyboardSection.h"
#include "Modules/TABULO/Inventory/LocalUsersSection.h"
#include "Modules/TABULO/Inventory/MonitorsSection.h"
#include "Modules/TABULO/Inventory/NetworkDrivesSection.h"
#include "Modules/TABULO/Inventory/PrintersSection.h"
#include "Modules/TABULO/Inventory/ServicesSection.h"

#include <functional>
#include <iostream>
#include <iterator>
#include <map>

namespace Korvel::Testing {

namespace {

using namespace Korvel::Tabulo;

// The document key and records of one list collector.
template <typename Section, typename Record>
json::JSON Listed(const char* key) {
    std::list<Record> records;
    Section().GetInfo(records);
    json::JSON object = json::JSON::Make(json::JSON::Class::Object);
    object[key] = StringListToJsonChild(records);
    return object;
}

json::JSON Accounts() {
    std::list<LocalUserInfo> records;
    LocalUsersSection().GetInfo(records);
    json::JSON object = json::JSON::Make(json::JSON::Class::Object);
    object["user"] = StringListToJsonChild(records.front().users);
    object["group"] = StringListToJsonChild(records.front().groups);
    return object;
}

const std::map<std::string, std::function<json::JSON()>>& Sections() {
    static const std::map<std::string, std::function<json::JSON()>> sections = {
        {"users", Accounts},
        {"printers", [] { return Listed<PrintersSection, PrinterInfo>("printer"); }},
        {"drives", [] { return Listed<NetworkDrivesSection, NetworkDriveInfo>("unitMappings"); }},
        {"shares", [] { return Listed<CSharedResourcesSection, SharedResourceInfo>("sharedResources"); }},
        {"cdrom", [] { return Listed<CdromSection, CdromInfo>("cdrom"); }},
        {"usb", [] { return Listed<HardwareSection, HardwareInfo>("drivers"); }},
        {"keyboards", [] { return Listed<KeyboardSection, KeyboardInfo>("keyboard"); }},
        {"displays", [] { return Listed<MonitorsSection, MonitorInfo>("displays"); }},
    };
    return sections;
}

}  // namespace

int CollectorVerb(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return -1;
    if (arguments[0] == "edid") {
        if (arguments.size() != 1) return 2;
        const std::string lines{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
        std::list<MonitorInfo> displays;
        MonitorsSection::ParseEdidLines(lines, displays);
        for (const auto& display : displays) std::cout << static_cast<json::JSON>(display).strUgly() << '\n';
        return 0;
    }
    if (arguments[0] == "services") {
        if (arguments.size() != 1) return 2;
        std::list<ServiceInfo> services;
        ServicesSection().GetInfo(services);
        for (const auto& service : services) std::cout << static_cast<json::JSON>(service).strUgly() << '\n';
        return 0;
    }
    if (arguments[0] == "sessions") {
        if (arguments.size() != 1) return 2;
        const auto table = LoginSessionsTable();
        for (const auto& row : table.GetRows()) {
            json::JSON cells = json::Array();
            for (const auto& cell : row) cells.append(boost::get<wxString>(cell).utf8_string());
            std::cout << cells.strUgly() << '\n';
        }
        return 0;
    }
    if (arguments[0] != "collect") return -1;
    if (arguments.size() != 2) return 2;
    const auto found = Sections().find(arguments[1]);
    if (found == Sections().end()) return 2;
    std::cout << found->second().strUgly() << std::endl;
    return 0;
}

}  // namespace Korvel::Testing
