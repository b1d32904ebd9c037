#include "Tests/FirstInventory/RecordSamples.h"

namespace Korvel::Testing::Samples {

using namespace Korvel::Common;

NetworkAdapterInfo Adapter() {
    NetworkAdapterInfo adapter;
    adapter.dns = {"10.0.0.53", "8.8.8.8"};
    adapter.gateway = {"10.0.0.1"};
    adapter.winList = {"10.0.0.9"};
    adapter.hasWinList = true;
    adapter.isDhcpEnabled = true;
    adapter.speed = 1000000000;
    adapter.address = {IpAddressInfo(), IpAddressInfo()};
    adapter.address[0].ipAddress = "10.0.0.20";
    adapter.address[0].ipMask = "255.255.255.0";
    adapter.address[1].ipAddress = "192.168.1.4";
    adapter.address[1].ipMask = "255.255.0.0";
    adapter.dhcpExp = 1700003600;
    adapter.dhcpObtd = 1700000000;
    adapter.name = "en0 - Wi-Fi";
    adapter.dhcpServer = "10.0.0.1";
    adapter.macAddress = "a4:83:e7:11:22:33";
    adapter.type = "IEEE80211";
    adapter.manufacturer = "Broadcom";
    return adapter;
}

OperatingSystemInfo Os() {
    OperatingSystemInfo os;
    os.name = "macOS Ventura";
    os.architecture = "64-bit";
    os.manufacturer = "Apple Inc.";
    os.kernel = "Darwin 22.5.0";
    os.type = "Laptop";
    os.extra = "sp";
    os.version = "13.4.1";
    os.serial = "serial";
    os.owner = "owner";
    os.company = "company";
    os.path = "/System";
    os.language = wxString::FromUTF8("Espa\xC3\xB1ol, \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
    os.locale = "es_ES";
    os.platformName = "Darwin";
    os.installDate = std::chrono::milliseconds(1690000000123);
    return os;
}

LogicalDiskInfo Volume(const std::string& mountPoint) {
    LogicalDiskInfo volume;
    volume.freeSpace = 123456789;
    volume.totalSpace = 994662584320;
    volume.fileSystem = "apfs";
    volume.mountPoint = mountPoint;
    volume.driveType = "SSD";
    volume.volumeName = "Macintosh HD";
    volume.volumeSerial = "6F1B9C3A-0000-4000-8000-0123456789AB";
    return volume;
}

DiskPartitionInfo Partition(std::int64_t order, const std::string& name) {
    DiskPartitionInfo partition;
    partition.uniqueId = "disk0s" + std::to_string(order);
    partition.order = order;
    partition.name = name;
    partition.size = 524288000 * order;
    partition.freeSpace = 1024;
    partition.fileSystem = "msdos";
    partition.hasFileSystem = true;
    partition.type = "EFI";
    partition.isCipher = order % 2 == 0;
    partition.typeCipher = order % 2 == 0 ? "FileVault" : "";
    return partition;
}

PhysicalDiskInfo Disk() {
    PhysicalDiskInfo disk;
    disk.size = 1000555581440;
    disk.busType = "PCI-Express";
    disk.pnpDeviceId = "disk0";
    disk.manufacturer = "Apple";
    disk.mediaType = "SSD";
    disk.model = "APPLE SSD AP1024Z";
    disk.serial = "0ba0123456789";
    disk.logicalDisks = {Volume("/"), Volume("/System/Volumes/Data")};
    disk.partitions = {Partition(1, "EFI"), Partition(2, "Container")};
    return disk;
}

SmbMemoryDeviceInfo Device(const std::string& bank) {
    SmbMemoryDeviceInfo device;
    device.speed = 6400;
    device.size = 17179869184;
    device.bank = bank;
    device.formFactor = "SODIMM";
    device.manufacturer = "Micron";
    device.name = "DIMM0";
    device.model = "MT62F1G32D4DR";
    device.handler = "1A";
    device.serial = "0x00000000";
    device.type = "LPDDR5";
    return device;
}

MemoryInfo Memory() {
    MemoryInfo memory;
    memory.slotCount = 2;
    memory.freePageMemory = 16384 * 1000;
    memory.pageMemorySize = 16384;
    memory.freePhysicalMemory = 4294967296;
    memory.physicalMemorySize = 34359738368;
    memory.maxRam = 36507222016;
    memory.freeVrMemory = 1073741824;
    memory.vrMemorySize = 2147483648;
    memory.devices = {Device("BANK 0"), Device("BANK 1")};
    return memory;
}

CSmbCacheInfo Cache(std::int8_t level, std::int64_t size) {
    CSmbCacheInfo cache;
    cache.name = "L" + std::to_string(level) + " Cache";
    cache.location = "Internal";
    cache.level = level;
    cache.size = size;
    cache.enabled = true;
    return cache;
}

ProcessorInfo Processor() {
    ProcessorInfo processor;
    processor.cache = {Cache(1, 131072), Cache(2, 16777216)};
    processor.features = {"FPU", "SSE4.2"};
    processor.populated = true;
    processor.coreCount = 12;
    processor.index = 4;
    processor.frequency = 3504000000;
    processor.speed = 3200000000;
    processor.state = 1;
    processor.logicalProcessors = 12;
    processor.family = "ARM";
    processor.manufacturer = "Apple";
    processor.serial = "serial";
    processor.socket = "SoC";
    processor.upgrade = "None";
    processor.model = "Apple M2 Pro";
    processor.vpro = "AMT 16";
    return processor;
}

SmbPortConnectorInfo Port(const std::string& erd) {
    SmbPortConnectorInfo port;
    port.erd = erd;
    port.name = "J" + erd;
    port.type = "USB";
    return port;
}

SetupInfo Setup() {
    SetupInfo setup;
    setup.baseBoard.manufacturer = "Board Maker";
    setup.baseBoard.product = "Mac-827FAC58A8FDFA22";
    setup.baseBoard.version = "1.0";
    setup.baseBoard.serial = "C02BOARD";
    setup.baseBoard.tag = "board tag";
    setup.chassis.locked = true;
    setup.chassis.tag = "chassis tag";
    setup.chassis.manufacturer = "Chassis Maker";
    setup.chassis.security = "None";
    setup.chassis.serial = "C02CHASSIS";
    setup.chassis.version = "Mac14,10";
    setup.chassis.type = "Notebook";
    setup.system.family = "MacBook Pro";
    setup.system.manufacturer = "System Maker";
    setup.system.product = "MacBook Pro (16-inch, 2023)";
    setup.system.sku = "Z174";
    setup.system.serial = "C02SYSTEM";
    setup.system.version = "1.0";
    setup.system.id = "564D0E2A-1111-2222-3333-444455556666";
    setup.smbiosVersion = "3.3";
    setup.cloudId = "i-0abc";
    setup.portConnectors = {Port("USB-C 1"), Port("USB-C 2")};
    return setup;
}

}  // namespace Korvel::Testing::Samples
