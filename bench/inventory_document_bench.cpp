// The asset-inventory document of a large machine (5,000 applications, 200 services, 150 users and
// groups, ...) written by json::JSON beside nlohmann-json building the same tree from the same
// filled document (the same ToUtf8 conversions) and dumping it. Both texts are checked to be the
// same bytes before anything is timed. `inventory_document_bench --peak=STEP` runs one step once
// and prints the peak resident memory; `--readback` prints the time of read_json plus the reader.
#include "Base/Common/Util/WxStringFunctions.h"
#include "Modules/TABULO/Entities/InventoryTabuloInfo.h"
#include "Tests/Tabulo/InventorySample.h"

#include <benchmark/benchmark.h>
#include <boost/property_tree/json_parser.hpp>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

using Nl = nlohmann::json;
using namespace Korvel::Tabulo;
using namespace Korvel::Common;

const InventoryTabuloInfo& Sample() {
    static const InventoryTabuloInfo sample = Korvel::Testing::SampleInventory(5000, 200);
    return sample;
}

Nl Text(const wxString& text) { return ToUtf8(text); }

// Each record as its own writer forms it: texts, numbers and the lists that are null when empty.
template <typename Container, typename Build>
Nl List(const Container& items, Build build) {
    Nl array;
    for (const auto& item : items) {
        Nl form = build(item);
        if (!form.is_null()) array.push_back(std::move(form));
    }
    return array;
}

Nl Names(const std::list<wxString>& names) {
    return List(names, [](const wxString& name) { return Nl{{"name", Text(name)}}; });
}

Nl Milliseconds(std::int64_t seconds) { return seconds * 1000; }

Nl Software(const SoftwareRegisteredInfo& r) {
    if (r.date == std::chrono::system_clock::time_point{}) return nullptr;
    return {{"company", r.company},
            {"date", std::chrono::duration_cast<std::chrono::milliseconds>(r.date.time_since_epoch()).count()},
            {"helpPath", r.helpPath},
            {"installPath", r.installPath},
            {"manufacturer", r.manufacturer},
            {"name", r.name},
            {"owner", r.owner},
            {"patch", r.patch},
            {"serial", r.serial},
            {"productCode", r.productCode},
            {"size", r.size},
            {"softwareKey", r.softwareKey},
            {"sourcePath", r.sourcePath},
            {"supportPath", r.supportPath},
            {"systemComponent", r.systemComponent},
            {"uninstallString", r.uninstallString},
            {"updatePath", r.updatePath},
            {"userKey", r.userKey},
            {"version", r.version}};
}

Nl Logical(const LogicalDiskInfo& r) {
    return {{"freeSpace", r.freeSpace}, {"totalSpace", r.totalSpace}, {"fileSystem", r.fileSystem},
            {"unit", r.mountPoint},     {"driveType", r.driveType},   {"volumeName", r.volumeName},
            {"serial", r.volumeSerial}};
}

Nl Adapter(const NetworkAdapterInfo& r) {
    Nl object{{"isDhcpEnabled", r.isDhcpEnabled}, {"speed", r.speed}, {"name", r.name},
              {"macAddress", Text(r.macAddress)}, {"type", r.type},   {"manufacturer", r.manufacturer}};
    if (r.isDhcpEnabled) {
        object["dhcpExp"] = Milliseconds(r.dhcpExp);
        object["dhcpExpSpecified"] = true;
        object["dhcpObtd"] = Milliseconds(r.dhcpObtd);
        object["dhcpObtdSpecified"] = true;
        object["dhcpServer"] = r.dhcpServer;
    }
    object["address"] = List(r.address, [](const IpAddressInfo& ip) {
        return Nl{{"ipAddress", ip.ipAddress}, {"ipMask", ip.ipMask}};
    });
    const auto servers = [](const std::vector<wxString>& list) {
        return List(list, [](const wxString& server) { return Nl{{"ipAddress", Text(server)}}; });
    };
    object["dns"] = servers(r.dns);
    object["gateway"] = servers(r.gateway);
    return object;
}

Nl Disk(const PhysicalDiskInfo& r) {
    Nl partitions = Nl::array();
    for (const auto& p : r.partitions)
        partitions.push_back({{"uniqueId", p.uniqueId},
                              {"order", p.order},
                              {"name", p.name},
                              {"size", p.size},
                              {"freeSpace", p.freeSpace},
                              {"fileSystem", p.fileSystem},
                              {"hasFileSystem", p.hasFileSystem},
                              {"type", p.type},
                              {"isCipher", p.isCipher},
                              {"typeCipher", p.typeCipher}});
    return {{"busType", r.busType},
            {"pnpDeviceId", r.pnpDeviceId},
            {"manufacturer", r.manufacturer},
            {"mediaType", r.mediaType},
            {"model", r.model},
            {"serial", r.serial},
            {"size", r.size},
            {"logicalDisk", List(r.logicalDisks, Logical)},
            {"partitionDisk", partitions}};
}

Nl Processor(const ProcessorInfo& r) {
    return {{"populated", r.populated},
            {"coreCount", r.coreCount},
            {"index", r.index},
            {"frequency", r.frequency},
            {"speed", r.speed},
            {"state", r.state},
            {"logicalProcessors", r.logicalProcessors},
            {"family", r.family},
            {"manufacturer", r.manufacturer},
            {"serial", Text(r.serial)},
            {"socket", Text(r.socket)},
            {"upgrade", r.upgrade},
            {"model", r.model},
            {"cache", List(r.cache,
                           [](const CSmbCacheInfo& c) {
                               return Nl{{"name", c.name},
                                         {"location", c.location},
                                         {"level", c.level},
                                         {"size", c.size},
                                         {"enabled", c.enabled}};
                           })},
            {"features", List(r.features, Text)}};
}

Nl Os(const OperatingSystemInfo& r) {
    return {{"name", Text(r.name)},
            {"architecture", Text(r.architecture)},
            {"manufacturer", Text(r.manufacturer)},
            {"kernel", Text(r.kernel)},
            {"type", Text(r.type)},
            {"extra", Text(r.extra)},
            {"version", Text(r.version)},
            {"serial", Text(r.serial)},
            {"owner", Text(r.owner)},
            {"company", Text(r.company)},
            {"path", Text(r.path)},
            {"language", Text(r.language)},
            {"locale", Text(r.locale)},
            {"platformName", Text(r.platformName)},
            {"installDate", r.installDate ? Nl(r.installDate->count()) : Nl(nullptr)}};
}

Nl Setup(const SetupInfo& r) {
    return {{"smbiosVersion", Text(r.smbiosVersion)},
            {"cloudId", r.cloudId},
            {"baseBoardManufacturer", r.baseBoard.manufacturer},
            {"baseBoardProduct", r.baseBoard.product},
            {"baseBoardVersion", r.baseBoard.version},
            {"baseBoardSerial", r.baseBoard.serial},
            {"baseBoardTag", r.baseBoard.tag},
            {"locked", r.chassis.locked},
            {"chassisTag", Text(r.chassis.tag)},
            {"chassisManufacturer", r.chassis.manufacturer},
            {"chassisSecurity", Text(r.chassis.security)},
            {"chassisSerial", Text(r.chassis.serial)},
            {"chassisVersion", Text(r.chassis.version)},
            {"chassisType", r.chassis.type},
            {"systemManufacturer", r.system.manufacturer},
            {"systemProduct", r.system.product},
            {"systemSku", r.system.sku},
            {"systemSerial", r.system.serial},
            {"systemVersion", r.system.version},
            {"systemId", Text(r.system.id)}};
}

Nl Memory(const MemoryInfo& r) {
    return {{"slotCount", r.slotCount},
            {"freePageMemory", r.freePageMemory},
            {"pageMemorySize", r.pageMemorySize},
            {"freePhysicalMemory", r.freePhysicalMemory},
            {"physicalMemorySize", r.physicalMemorySize},
            {"maxRam", r.maxRam},
            {"freeVrMemory", r.freeVrMemory},
            {"vrMemorySize", r.vrMemorySize}};
}

Nl Build(const InventoryTabuloInfo& d) {
    Nl document;
    document["cdrom"] = List(d.cdrom, [](const CdromInfo& r) {
        return Nl{{"busType", Text(r.busType)},
                  {"manufacturer", Text(r.manufacturer)},
                  {"mediaType", Text(r.mediaType)},
                  {"model", Text(r.model)},
                  {"pnpDeviceId", Text(r.pnpDeviceId)},
                  {"serial", Text(r.serial)},
                  {"logicalDisk", List(r.logicalDisk, Logical)},
                  {"features", List(r.features, Text)}};
    });
    document["agentConfiguration"] = {{"agentVersion", Text(d.agentConfiguration.agentVersion)},
                                      {"profileId", d.agentConfiguration.profile}};
    const auto& v = d.device;
    document["device"] = {{"alias", v.alias},        {"assetDate", v.assetDate}, {"description", v.description},
                          {"domain", v.domain},      {"guid", v.guid},           {"name", v.name},
                          {"server", v.server},      {"type", v.type},           {"userName", v.userName},
                          {"workGroup", v.workGroup}};
    document["drivers"] = List(d.drivers, [](const HardwareInfo& r) {
        return Nl{
            {"pnpDeviceId", Text(r.pnpDeviceId)},   {"type", Text(r.type)},   {"name", Text(r.name)},
            {"manufacturer", Text(r.manufacturer)}, {"state", Text(r.state)}, {"driverError", Text(r.driverError)}};
    });
    document["features"] = List(d.features, [](const FeaturesInfo& r) {
        return Nl{{"version", Text(r.version)}, {"name", Text(r.name)}};
    });
    const auto& l = d.location;
    document["location"] = l.IsZero() ? Nl(nullptr)
                                      : Nl{{"longitude", l.longitude},
                                           {"latitude", l.latitude},
                                           {"height", l.height},
                                           {"acceleration", l.acceleration}};
    document["group"] = List(d.localUsers.groups, [](const LocalUserInfo::GroupSettings& r) {
        return Nl{{"name", Text(r.name)},
                  {"description", Text(r.description)},
                  {"user", Names(r.user)},
                  {"group", Names(r.group)}};
    });
    document["user"] = List(d.localUsers.users, [](const LocalUserInfo::UserSettings& r) {
        return Nl{{"userName", Text(r.userName)},
                  {"description", Text(r.description)},
                  {"enabled", r.enabled},
                  {"locked", r.locked},
                  {"passwordChange", r.passwordChange},
                  {"passwordExpire", r.passwordExpire},
                  {"passwordRequired", r.passwordRequired},
                  {"fullUserName", Text(r.fullUserName)}};
    });
    document["keyboard"] = List(d.keyboard, [](const KeyboardInfo& r) {
        return Nl{
            {"pnpDeviceId", Text(r.pnpDeviceId)},  {"type", Text(r.type)},     {"language", Text(r.language)},
            {"country", Text(r.country)},          {"layout", Text(r.layout)}, {"description", Text(r.description)},
            {"manufacturer", Text(r.manufacturer)}};
    });
    document["displays"] = List(d.displays, [](const MonitorInfo& r) {
        return Nl{{"manufacturer", Text(r.manufacturer)},
                  {"model", Text(r.model)},
                  {"name", Text(r.name)},
                  {"serial", Text(r.serial)},
                  {"date", Milliseconds(r.date)},
                  {"revision", Text(r.revision)}};
    });
    document["networkAdapter"] = List(d.networkAdapter, Adapter);
    document["unitMappings"] = List(d.unitMappings, [](const NetworkDriveInfo& r) {
        return Nl{{"path", r.path}, {"server", r.server}, {"unit", r.unit}};
    });
    document["os"] = Os(d.os);
    document["printer"] = List(d.printer, [](const PrinterInfo& r) {
        return Nl{{"name", Text(r.name)},
                  {"description", Text(r.description)},
                  {"port", Text(r.port)},
                  {"driverName", Text(r.driverName)},
                  {"manufacturer", Text(r.manufacturer)}};
    });
    document["startupCommand"] = List(d.startupCommand, [](const RunCommandInfo& r) {
        return Nl{{"name", Text(r.name)}, {"command", Text(r.command)}, {"type", Text(r.type)}, {"path", Text(r.path)}};
    });
    document["service"] = List(d.service, [](const ServiceInfo& r) {
        return Nl{{"name", Text(r.name)},       {"displayName", Text(r.displayName)},
                  {"command", Text(r.command)}, {"startupMode", Text(r.startupMode)},
                  {"state", Text(r.state)},     {"description", Text(r.description)}};
    });
    document["sharedResources"] = List(d.sharedResources, [](const SharedResourceInfo& r) {
        return Nl{{"name", Text(r.name)},
                  {"type", Text(r.type)},
                  {"description", Text(r.description)},
                  {"path", Text(r.path)},
                  {"permissions", List(r.permissions, [](const PermissionInfo& p) {
                       return Nl{{"access", Text(p.access)}, {"type", Text(p.type)}, {"user", Text(p.user)}};
                   })}};
    });
    document["bios"] = {{"version", Text(d.bios.version)},
                        {"date", Milliseconds(d.bios.date)},
                        {"manufacturer", Text(d.bios.manufacturer)},
                        {"romSize", d.bios.romSize}};
    document["boards"] = List(d.boards, [](const SmbSystemSlotInfo& r) {
        return Nl{
            {"slotId", r.slotId}, {"name", Text(r.name)}, {"type", Text(r.type)}, {"description", Text(r.description)}};
    });
    document["videoCards"] = List(d.videoCards, [](const VideoInfo& r) {
        return Nl{{"driverName", Text(r.driverName)},
                  {"name", Text(r.name)},
                  {"chipset", Text(r.chipset)},
                  {"dac", Text(r.dac)},
                  {"size", r.size},
                  {"version", Text(r.version)},
                  {"versionBios", Text(r.versionBios)},
                  {"date", Milliseconds(r.date)},
                  {"manufacturer", Text(r.manufacturer)}};
    });
    document["software"] = List(d.software, Software);
    document["storeSoftware"] = List(d.storeSoftware, [](const StoreSoftwareInfo& r) {
        if (r.programId.empty()) return Nl(nullptr);
        return Nl{{"architecture", Text(r.architecture)},
                  {"display", Text(r.display)},
                  {"date", std::chrono::duration_cast<std::chrono::milliseconds>(r.date.time_since_epoch()).count()},
                  {"installPath", Text(r.installPath)},
                  {"languages", List(r.languages, Text)},
                  {"manufacturer", Text(r.manufacturer)},
                  {"name", Text(r.name)},
                  {"patch", r.patch},
                  {"programId", Text(r.programId)},
                  {"systemComponent", r.systemComponent},
                  {"uninstallString", Text(r.uninstallString)},
                  {"version", Text(r.version)}};
    });
    document["disk"] = List(d.disk, Disk);
    document["memorySlot"] = List(d.memorySlot, [](const SmbMemoryDeviceInfo& r) {
        return Nl{{"speed", r.speed},
                  {"size", r.size},
                  {"bank", Text(r.bank)},
                  {"formFactor", Text(r.formFactor)},
                  {"manufacturer", Text(r.manufacturer)},
                  {"name", Text(r.name)},
                  {"model", Text(r.model)},
                  {"handler", Text(r.handler)},
                  {"serial", Text(r.serial)},
                  {"type", Text(r.type)}};
    });
    document["memory"] = Memory(d.memory);
    document["portConnectors"] = List(d.portConnectors, [](const SmbPortConnectorInfo& r) {
        return Nl{{"erd", Text(r.erd)}, {"name", Text(r.name)}, {"type", Text(r.type)}};
    });
    document["processorSlot"] = List(d.processorSlot, Processor);
    document["setup"] = Setup(d.setup);
    return document;
}

void CheckSameText() {
    const std::string ours = static_cast<json::JSON>(Sample()).strUgly();
    const std::string theirs = Build(Sample()).dump();
    if (ours == theirs) return;
    std::size_t at = 0;
    while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at]) ++at;
    std::fprintf(stderr, "the texts differ at byte %zu:\n  ours   %s\n  theirs %s\n", at,
                 ours.substr(at > 60 ? at - 60 : 0, 160).c_str(), theirs.substr(at > 60 ? at - 60 : 0, 160).c_str());
    std::exit(1);
}

void DocumentToJson(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(static_cast<json::JSON>(Sample()));
}

void StrUgly(benchmark::State& state) {
    const json::JSON value = Sample();
    for (auto _ : state) benchmark::DoNotOptimize(value.strUgly());
}

void DocumentToText(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(static_cast<json::JSON>(Sample()).strUgly());
}

void NlohmannBuild(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Build(Sample()));
}

void NlohmannDump(benchmark::State& state) {
    const Nl value = Build(Sample());
    for (auto _ : state) benchmark::DoNotOptimize(value.dump());
}

void NlohmannBuildAndDump(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Build(Sample()).dump());
}

BENCHMARK(DocumentToJson)->Unit(benchmark::kMillisecond);
BENCHMARK(StrUgly)->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentToText)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannDump)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannBuildAndDump)->Unit(benchmark::kMillisecond);

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One step once after the sample is built; the peak above the sample.
int Peak(const std::string& step) {
    Sample();
    const json::JSON korvelValue = step == "strugly" ? static_cast<json::JSON>(Sample()) : json::JSON();
    const Nl nlohmannValue = step == "nlohmann-dump" ? Build(Sample()) : Nl();
    const long before = PeakKiB();
    std::size_t bytes = 0;
    if (step == "json")
        bytes = static_cast<json::JSON>(Sample()).size();
    else if (step == "strugly")
        bytes = korvelValue.strUgly().size();
    else if (step == "both")
        bytes = static_cast<json::JSON>(Sample()).strUgly().size();
    else if (step == "nlohmann-build")
        bytes = Build(Sample()).size();
    else if (step == "nlohmann-dump")
        bytes = nlohmannValue.dump().size();
    else if (step == "nlohmann-both")
        bytes = Build(Sample()).dump().size();
    else
        return 2;
    std::printf("%s: %zu, peak above the sample %ld KiB (process peak %ld KiB)\n", step.c_str(), bytes,
                PeakKiB() - before, PeakKiB());
    return 0;
}

// read_json of the text plus the document reader, best of five, in milliseconds.
int ReadBack() {
    const std::string text = static_cast<json::JSON>(Sample()).strUgly();
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        boost::property_tree::ptree tree;
        std::istringstream in(text);
        boost::property_tree::read_json(in, tree);
        const InventoryTabuloInfo read(tree);
        benchmark::DoNotOptimize(read.software.size());
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    std::printf("read-back (read_json + reader) of %zu bytes: %.1f ms\n", text.size(), best);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // A peak is measured in a process of its own, before anything else has grown the heap.
    if (argc == 2 && std::strncmp(argv[1], "--peak=", 7) == 0) return Peak(argv[1] + 7);
    CheckSameText();
    if (argc == 2 && std::strcmp(argv[1], "--readback") == 0) return ReadBack();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
