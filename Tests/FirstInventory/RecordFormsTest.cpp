// The JSON, registration-tree and identity forms of each inventory record.
#include "Base/Common/Entities/PropertyTreeJson.h"

#include "Tests/FirstInventory/RecordSamples.h"
#include "Tests/FirstInventory/RecordTestSupport.h"

using namespace Korvel::Common;
using namespace Korvel::Testing;

namespace {

class RecordForms : public RecordTest {};

using Strings = std::vector<std::string>;

TEST_F(RecordForms, NetworkAdapterJsonDependsOnDhcp) {
    NetworkAdapterInfo adapter = Samples::Adapter();
    const json::JSON dhcp = adapter;
    EXPECT_EQ(Member(dhcp, "dhcpExp").ToInt(), 1700003600000);
    EXPECT_EQ(Member(dhcp, "dhcpObtd").ToInt(), 1700000000000);
    EXPECT_TRUE(Member(dhcp, "dhcpExpSpecified").ToBool());
    EXPECT_EQ(Member(dhcp, "dhcpServer").ToString(), "10.0.0.1");
    EXPECT_EQ(Member(dhcp, "dns").strUgly(), R"([{"ipAddress":"10.0.0.53"},{"ipAddress":"8.8.8.8"}])");
    EXPECT_EQ(
        Member(dhcp, "address").strUgly(),
        R"([{"ipAddress":"10.0.0.20","ipMask":"255.255.255.0"},{"ipAddress":"192.168.1.4","ipMask":"255.255.0.0"}])");
    EXPECT_EQ(Member(dhcp, "winList").strUgly(), R"([{"ipAddress":"10.0.0.9"}])");

    adapter.isDhcpEnabled = false;
    adapter.address.clear();
    adapter.dns.clear();
    adapter.gateway.clear();
    const json::JSON plain = adapter;
    for (const char* key : {"dhcpExp", "dhcpExpSpecified", "dhcpObtd", "dhcpObtdSpecified", "dhcpServer"})
        EXPECT_FALSE(plain.hasKey(key)) << key;
    for (const char* key : {"address", "dns", "gateway"}) {
        ASSERT_TRUE(plain.hasKey(key)) << key;
        EXPECT_TRUE(Member(plain, key).IsNull()) << key;
    }
    const NetworkAdapterInfo back = RoundTrip(adapter);
    EXPECT_EQ(back.dhcpExp, 0);
    EXPECT_EQ(back.dhcpServer, "");
}

TEST_F(RecordForms, NetworkAdapterTreeAndIdentity) {
    NetworkAdapterInfo adapter = Samples::Adapter();
    EXPECT_EQ(CompactJson(adapter), R"({"IpList":[{"IpAddress":"10.0.0.20","Mask":"255.255.255.0"},)"
                                    R"({"IpAddress":"192.168.1.4","Mask":"255.255.0.0"}],"Type":"IEEE80211"})");
    adapter.address.clear();
    EXPECT_EQ(CompactJson(adapter), R"({"IpList":"","Type":"IEEE80211"})");

    const NetworkAdapterInfo read(Tree(R"({"dns":[{"ipAddress":"1.1.1.1"},{"other":"x"},{"ipAddress":"9.9.9.9"}]})"));
    EXPECT_EQ(read.dns, (std::vector<wxString>{"1.1.1.1", "9.9.9.9"}));

    NetworkAdapterInfo moved = Samples::Adapter();
    moved.address[0].ipAddress = "10.0.0.21";
    EXPECT_TRUE(moved.HasSameKey(Samples::Adapter()));
    EXPECT_TRUE(moved != Samples::Adapter());
    moved.name = "en1 - Ethernet";
    EXPECT_FALSE(moved.HasSameKey(Samples::Adapter()));
}

TEST_F(RecordForms, OperatingSystemForms) {
    OperatingSystemInfo os = Samples::Os();
    EXPECT_EQ(Keys(static_cast<pt::ptree>(os)),
              (Strings{"name", "architecture", "manufacturer", "buildType", "type", "csdVersion", "version", "serial",
                       "registeredUser", "organization", "windowsDirectory", "osLanguage", "locale", "platform",
                       "installDate"}));
    EXPECT_EQ(static_cast<pt::ptree>(os).get<std::string>("osLanguage"),
              "Espa\xC3\xB1ol, \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
    EXPECT_EQ(Member(os, "installDate").ToInt(), 1690000000123);
    EXPECT_EQ(Member(os, "kernel").ToString(), "Darwin 22.5.0");

    os.installDate.reset();
    const json::JSON written = os;
    ASSERT_TRUE(written.hasKey("installDate"));
    EXPECT_TRUE(Member(written, "installDate").IsNull());
    EXPECT_EQ(written.size(), 15u);
    EXPECT_EQ(static_cast<pt::ptree>(os).count("installDate"), 0u);
    EXPECT_EQ(Keys(static_cast<pt::ptree>(os)).back(), "platform");

    for (const char* stored : {R"({"installDate":"0"})", R"({"installDate":null})", R"({"installDate":"soon"})"})
        EXPECT_FALSE(OperatingSystemInfo::ParseInstallDate(Tree(stored)).has_value()) << stored;

    OperatingSystemInfo upper = Samples::Os();
    upper.version = "13.4.1 (A)";
    OperatingSystemInfo lower = Samples::Os();
    lower.version = "13.4.1 (a)";
    EXPECT_TRUE(upper != lower);
}

TEST_F(RecordForms, DiskJsonAndTree) {
    PhysicalDiskInfo disk = Samples::Disk();
    const pt::ptree tree = disk;
    EXPECT_EQ(Keys(tree), (Strings{"LogicalDisks", "Partitions", "BusType", "DeviceId", "Manufacturer", "MediaType",
                                   "Model", "Serial", "Size"}));
    EXPECT_EQ(Keys(tree.get_child("LogicalDisks").front().second),
              (Strings{"FreeSpace", "TotalSpace", "FileSystem", "MountPoint", "Type", "VolumeName", "VolumeSerial"}));
    EXPECT_EQ(Keys(tree.get_child("Partitions").front().second),
              (Strings{"UniqueId", "Order", "Name", "PartSize", "FreeSpace", "FileSystem", "HasFileSystem", "PartType",
                       "IsCipher", "TypeCipher"}));
    EXPECT_EQ(tree.get_child("Partitions").back().second.get<std::string>("PartSize"), "1048576000");
    EXPECT_EQ(tree.get_child("Partitions").back().second.get<std::string>("IsCipher"), "true");
    EXPECT_EQ(tree.get_child("LogicalDisks").back().second.get<std::string>("MountPoint"), "/System/Volumes/Data");

    // The records' own trees keep camelCase keys; they differ from JSON in three keys.
    EXPECT_EQ(Keys(static_cast<pt::ptree>(Samples::Volume("/"))),
              (Strings{"freeSpace", "totalSpace", "fileSystem", "mountPoint", "type", "volumeName", "volumeSerial"}));
    EXPECT_EQ(Keys(static_cast<json::JSON>(Samples::Volume("/"))),
              (Strings{"driveType", "fileSystem", "freeSpace", "serial", "totalSpace", "unit", "volumeName"}));
    EXPECT_EQ(Keys(static_cast<pt::ptree>(Samples::Partition(1, "EFI"))),
              (Strings{"uniqueId", "order", "name", "size", "freeSpace", "fileSystem", "hasFileSystem", "type",
                       "isCipher", "typeCipher"}));

    disk.logicalDisks.clear();
    disk.partitions.clear();
    const json::JSON empty = disk;
    EXPECT_TRUE(Member(empty, "logicalDisk").IsNull());
    EXPECT_EQ(Member(empty, "partitionDisk").strUgly(), "[]");
    EXPECT_EQ(CompactJson(static_cast<pt::ptree>(disk)).rfind(R"({"LogicalDisks":"","Partitions":"","BusType")", 0),
              0u);
}

TEST_F(RecordForms, DiskIdentity) {
    PhysicalDiskInfo reordered = Samples::Disk();
    std::swap(reordered.partitions[0], reordered.partitions[1]);
    EXPECT_TRUE(reordered != Samples::Disk());
    EXPECT_TRUE(reordered.HasSameKey(Samples::Disk()));
    PhysicalDiskInfo other = Samples::Disk();
    other.pnpDeviceId = "disk1";
    EXPECT_FALSE(other.HasSameKey(Samples::Disk()));
    EXPECT_TRUE(PhysicalDiskInfo().HasSameKey(PhysicalDiskInfo()));
}

TEST_F(RecordForms, MemoryForms) {
    const MemoryInfo memory = Samples::Memory();
    const json::JSON written = memory;
    EXPECT_EQ(Keys(written), (Strings{"freePageMemory", "freePhysicalMemory", "freeVrMemory", "maxRam",
                                      "pageMemorySize", "physicalMemorySize", "slotCount", "vrMemorySize"}));
    for (const auto& [key, value] : written.ObjectRange())
        EXPECT_EQ(value.JSONType(), json::JSON::Class::Integral) << key;
    const pt::ptree tree = memory;
    EXPECT_EQ(Keys(tree), (Strings{"Devices", "PageFree", "PageSize", "PhysicalFree", "PhysicalSize", "MaxCapacity",
                                   "VirtualFree", "VirtualSize"}));
    EXPECT_EQ(tree.get<std::string>("MaxCapacity"), "36507222016");
    EXPECT_EQ(tree.get<std::string>("Devices"), "2");

    MemoryInfo fewer = memory;
    fewer.devices.pop_back();
    EXPECT_TRUE(fewer == memory);
    EXPECT_EQ(MemoryInfo(Tree(R"({"maxRam":"lots"})")).maxRam, 0u);
}

TEST_F(RecordForms, MemoryDeviceIdentity) {
    const SmbMemoryDeviceInfo device = Samples::Device("BANK 0");
    EXPECT_EQ(static_cast<json::JSON>(device).size(), 10u);
    SmbMemoryDeviceInfo bigger = device;
    bigger.size *= 2;
    EXPECT_TRUE(bigger.HasSameKey(device));
    EXPECT_TRUE(bigger != device);
    for (auto change : {&SmbMemoryDeviceInfo::bank, &SmbMemoryDeviceInfo::handler, &SmbMemoryDeviceInfo::name}) {
        SmbMemoryDeviceInfo other = device;
        other.*change = "other";
        EXPECT_FALSE(other.HasSameKey(device));
    }
    EXPECT_TRUE(SmbMemoryDeviceInfo().HasSameKey(SmbMemoryDeviceInfo()));
}

TEST_F(RecordForms, ProcessorForms) {
    ProcessorInfo processor = Samples::Processor();
    processor.state = 4;
    pt::ptree tree = processor;
    EXPECT_EQ(Keys(tree), (Strings{"Id", "Manufacturer", "Version", "Vpro", "Populated", "Status", "Cores", "Speed"}));
    EXPECT_EQ(tree.get<std::string>("Status"), "4");
    EXPECT_EQ(tree.get<std::string>("Version"), "Apple M2 Pro");
    EXPECT_EQ(tree.get<std::string>("Populated"), "true");
    EXPECT_EQ(Member(processor, "cache").strUgly(),
              R"([{"enabled":true,"level":1,"location":"Internal","name":"L1 Cache","size":131072},)"
              R"({"enabled":true,"level":2,"location":"Internal","name":"L2 Cache","size":16777216}])");
    EXPECT_EQ(Member(processor, "features").strUgly(), R"(["FPU","SSE4.2"])");

    processor.vpro.clear();
    processor.cache.clear();
    processor.features.clear();
    tree = processor;
    EXPECT_EQ(Keys(tree), (Strings{"Id", "Manufacturer", "Version", "Populated", "Status", "Cores", "Speed"}));
    const json::JSON written = processor;
    EXPECT_FALSE(written.hasKey("vpro"));
    EXPECT_TRUE(Member(written, "cache").IsNull());
    EXPECT_TRUE(Member(written, "features").IsNull());
    EXPECT_EQ(written.size(), 15u);
}

TEST_F(RecordForms, ProcessorIdentity) {
    ProcessorInfo faster = Samples::Processor();
    faster.speed += 1;
    EXPECT_TRUE(faster.HasSameKey(Samples::Processor()));
    EXPECT_TRUE(faster != Samples::Processor());
    ProcessorInfo reordered = Samples::Processor();
    std::swap(reordered.cache[0], reordered.cache[1]);
    EXPECT_TRUE(reordered != Samples::Processor());
    ProcessorInfo vpro = Samples::Processor();
    vpro.vpro = "other";
    EXPECT_TRUE(vpro == Samples::Processor());
}

TEST_F(RecordForms, SetupForms) {
    const SetupInfo setup = Samples::Setup();
    const json::JSON written = setup;
    EXPECT_EQ(
        Keys(written),
        (Strings{"baseBoardManufacturer", "baseBoardProduct", "baseBoardSerial", "baseBoardTag",  "baseBoardVersion",
                 "chassisManufacturer",   "chassisSecurity",  "chassisSerial",   "chassisTag",    "chassisType",
                 "chassisVersion",        "cloudId",          "locked",          "smbiosVersion", "systemId",
                 "systemManufacturer",    "systemProduct",    "systemSerial",    "systemSku",     "systemVersion"}));
    for (const auto& [key, value] : written.ObjectRange())
        EXPECT_EQ(value.JSONType(), key == "locked" ? json::JSON::Class::Boolean : json::JSON::Class::String) << key;
    EXPECT_EQ(CompactJson(static_cast<pt::ptree>(setup)),
              R"({"BaseboardManufacturer":"Board Maker","ChassisManufacturer":"Chassis Maker",)"
              R"("Model":"Mac-827FAC58A8FDFA22","Serial":"C02BOARD","SystemManufacturer":"System Maker"})");
}

TEST_F(RecordForms, SetupAndPortIdentity) {
    SetupInfo other = Samples::Setup();
    other.chassis.serial = "changed";
    other.system.family = "changed";
    other.portConnectors.clear();
    EXPECT_TRUE(other == Samples::Setup());
    other.system.manufacturer = "Another Maker";
    EXPECT_TRUE(other.HasSameKey(Samples::Setup()));
    EXPECT_TRUE(other != Samples::Setup());
    EXPECT_TRUE(SetupInfo().HasSameKey(SetupInfo()));

    SmbPortConnectorInfo port = Samples::Port("USB-C 1");
    EXPECT_EQ(static_cast<json::JSON>(port).strUgly(), R"({"erd":"USB-C 1","name":"JUSB-C 1","type":"USB"})");
    port.name = "J9";
    EXPECT_TRUE(port.HasSameKey(Samples::Port("USB-C 1")));
    EXPECT_TRUE(port != Samples::Port("USB-C 1"));
    EXPECT_TRUE(SmbPortConnectorInfo().HasSameKey(SmbPortConnectorInfo()));
}

}  // namespace
