#include "Modules/TABULO/Entities/InventoryTabuloInfo.h"

#include "Modules/TABULO/Entities/JsonChild.h"

#include <type_traits>

#include <boost/property_tree/ptree.hpp>

namespace Korvel::Tabulo {

namespace pt = boost::property_tree;

InventoryTabuloInfo::InventoryTabuloInfo(const pt::ptree& tree) {
    // A plain lookup of each top-level key: a missing one throws ptree_bad_path naming it.
    const auto section = [&tree](const char* key) -> const pt::ptree& { return tree.get_child(key); };
    const auto list = [&section](const char* key, auto& target) {
        target = LoadFromTree<std::decay_t<decltype(target)>>(section(key));
    };
    list("cdrom", cdrom);
    agentConfiguration = ConfigurationInfo(section("agentConfiguration"));
    list("drivers", drivers);
    list("features", features);
    location = GeoLocationPoint(section("location"));
    list("group", localUsers.groups);
    list("user", localUsers.users);
    list("keyboard", keyboard);
    list("displays", displays);
    list("networkAdapter", networkAdapter);
    list("unitMappings", unitMappings);
    os = Korvel::Common::OperatingSystemInfo(section("os"));
    list("printer", printer);
    list("startupCommand", startupCommand);
    list("service", service);
    list("sharedResources", sharedResources);
    bios = SmBiosInfo(section("bios"));
    list("boards", boards);
    list("videoCards", videoCards);
    list("software", software);
    list("storeSoftware", storeSoftware);
    list("disk", disk);
    list("memorySlot", memorySlot);
    memory = Korvel::Common::MemoryInfo(section("memory"));
    list("portConnectors", portConnectors);
    list("processorSlot", processorSlot);
    setup = Korvel::Common::SetupInfo(section("setup"));
}

InventoryTabuloInfo::operator json::JSON() const {
    json::JSON document;
    document["cdrom"] = StringListToJsonChild(cdrom);
    document["agentConfiguration"] = static_cast<json::JSON>(agentConfiguration);
    document["device"] = static_cast<json::JSON>(device);
    document["drivers"] = StringListToJsonChild(drivers);
    document["features"] = VectorToJsonChild(features);
    document["location"] = location.IsZero() ? json::JSON() : static_cast<json::JSON>(location);
    document["group"] = StringListToJsonChild(localUsers.groups);
    document["user"] = StringListToJsonChild(localUsers.users);
    document["keyboard"] = StringListToJsonChild(keyboard);
    document["displays"] = StringListToJsonChild(displays);
    document["networkAdapter"] = StringListToJsonChild(networkAdapter);
    document["unitMappings"] = StringListToJsonChild(unitMappings);
    document["os"] = static_cast<json::JSON>(os);
    document["printer"] = StringListToJsonChild(printer);
    document["startupCommand"] = StringListToJsonChild(startupCommand);
    document["service"] = StringListToJsonChild(service);
    document["sharedResources"] = StringListToJsonChild(sharedResources);
    document["bios"] = static_cast<json::JSON>(bios);
    document["boards"] = StringListToJsonChild(boards);
    document["videoCards"] = StringListToJsonChild(videoCards);
    document["software"] = VectorToJsonChild(software);
    document["storeSoftware"] = VectorToJsonChild(storeSoftware);
    document["disk"] = StringListToJsonChild(disk);
    document["memorySlot"] = StringListToJsonChild(memorySlot);
    document["memory"] = static_cast<json::JSON>(memory);
    document["portConnectors"] = StringListToJsonChild(portConnectors);
    document["processorSlot"] = StringListToJsonChild(processorSlot);
    document["setup"] = static_cast<json::JSON>(setup);
    return document;
}

}  // namespace Korvel::Tabulo
