// Probe verbs of the inventory records, the first-inventory tree and the installed-applications
// parse step, so that outside tools can check their forms.
#include "Base/Common/Entities/Configuration/ConfigurationPtree.h"
#include "Base/Common/Entities/PropertyTreeJson.h"
#include "Base/Common/IdentificationSystem/FirstInventory/FirstInventoryInfo.h"
#include "Base/Common/SoftwareRegister/SoftwareRegisteredSection.h"
#include "Tests/Tools/ProbeVerbs.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <clocale>
#include <fstream>
#include <iostream>
#include <sstream>
#include <type_traits>

namespace Korvel::Probe {

namespace {

namespace pt = boost::property_tree;
using namespace Korvel::Common;

std::string ReadText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

pt::ptree ReadJsonFile(const std::string& file) {
    std::istringstream in(ReadText(file));
    pt::ptree tree;
    pt::read_json(in, tree);
    return tree;
}

/// The record read from the tree: its JSON text, then its tree where it has one, a line each.
template <typename Record>
void PrintRecord(const pt::ptree& stored) {
    const Record record(stored);
    std::cout << static_cast<json::JSON>(record).strUgly() << '\n';
    if constexpr (std::is_convertible_v<Record, pt::ptree>) std::cout << CompactJson(record) << '\n';
}

template <typename Record>
std::vector<Record> ReadRecords(const pt::ptree& document, const std::string& key) {
    std::vector<Record> records;
    if (const auto list = document.get_child_optional(key))
        for (const auto& entry : *list) records.emplace_back(entry.second);
    return records;
}

template <typename Record>
Record ReadRecord(const pt::ptree& document, const std::string& key) {
    const auto child = document.get_child_optional(key);
    return child ? Record(*child) : Record();
}

// inventory-record KIND FILE
int InventoryRecord(const Arguments& arguments) {
    const std::string usage =
        "inventory-record adapter|os|disk|logical-disk|partition|memory|memory-device|processor|setup|port FILE";
    if (arguments.size() != 2) return UsageError(usage);
    const std::map<std::string, void (*)(const pt::ptree&)> kinds = {
        {"adapter", PrintRecord<NetworkAdapterInfo>},
        {"os", PrintRecord<OperatingSystemInfo>},
        {"disk", PrintRecord<PhysicalDiskInfo>},
        {"logical-disk", PrintRecord<LogicalDiskInfo>},
        {"partition", PrintRecord<DiskPartitionInfo>},
        {"memory", PrintRecord<MemoryInfo>},
        {"memory-device", PrintRecord<SmbMemoryDeviceInfo>},
        {"processor", PrintRecord<ProcessorInfo>},
        {"setup", PrintRecord<SetupInfo>},
        {"port", PrintRecord<SmbPortConnectorInfo>}};
    const auto kind = kinds.find(arguments[0]);
    if (kind == kinds.end()) return UsageError(usage);
    std::setlocale(LC_ALL, "");
    kind->second(ReadJsonFile(arguments[1]));
    return 0;
}

// first-inventory-tree FILE: the fixture's records and scalars as a first inventory's tree.
int FirstInventoryTree(const Arguments& arguments) {
    if (arguments.size() != 1) return UsageError("first-inventory-tree FILE");
    std::setlocale(LC_ALL, "");
    const pt::ptree document = ReadJsonFile(arguments[0]);
    FirstInventoryInfo inventory;
    inventory.memory = ReadRecord<MemoryInfo>(document, "memory");
    inventory.setup = ReadRecord<SetupInfo>(document, "setup");
    inventory.operatingSystem = ReadRecord<OperatingSystemInfo>(document, "operatingSystem");
    inventory.agentVersion = document.get<std::string>("agentVersion", "");
    inventory.deviceName = document.get<std::string>("deviceName", "");
    inventory.deviceType = document.get<std::string>("deviceType", "");
    inventory.domain = document.get<std::string>("domain", "");
    inventory.moreInformation = document.get<std::string>("moreInformation", "");
    inventory.agentProfile = ConfigurationPtree::GetOr<std::uint64_t>(document, "agentProfile", 0);
    inventory.networkAdapters = ReadRecords<NetworkAdapterInfo>(document, "networkAdapters");
    inventory.disks = ReadRecords<PhysicalDiskInfo>(document, "disks");
    inventory.processors = ReadRecords<ProcessorInfo>(document, "processors");
    std::cout << CompactJson(inventory) << '\n';
    return 0;
}

// installed-apps FILE: the parse step on a saved system_profiler output, one JSON record a line.
int InstalledApps(const Arguments& arguments) {
    if (arguments.size() != 1) return UsageError("installed-apps FILE");
    std::setlocale(LC_ALL, "");
    std::vector<SoftwareRegisteredInfo> applications;
    SoftwareRegisteredSection::ParseApplications(ReadText(arguments[0]), applications);
    for (const auto& application : applications) std::cout << static_cast<json::JSON>(application).strUgly() << '\n';
    return 0;
}

}  // namespace

void RegisterInventoryVerbs(VerbTable& verbs) {
    verbs["inventory-record"] = InventoryRecord;
    verbs["first-inventory-tree"] = FirstInventoryTree;
    verbs["installed-apps"] = InstalledApps;
}

}  // namespace Korvel::Probe
