#include "Tests/Tabulo/InventorySample.h"

#include <chrono>
#include <string>

namespace Korvel::Testing {

namespace {

std::string SampleName(const std::string& stem, std::size_t index) { return stem + std::to_string(index); }
wxString SampleText(const std::string& utf8) { return wxString::FromUTF8(utf8); }

Common::SoftwareRegisteredInfo SampleApplication(std::size_t i) {
    Common::SoftwareRegisteredInfo app;
    app.name = SampleName("Applicación \"Pro\" ", i);
    app.version = "12." + std::to_string(i % 10) + ".1";
    app.manufacturer = "Éditeur Corp";
    app.date = std::chrono::system_clock::time_point{std::chrono::milliseconds(1700000000000 + 1000 * i)};
    app.size = static_cast<std::int64_t>(1048576 * (i + 1));
    app.productCode = SampleName("com.example.app", i);
    app.installPath = SampleName("/Applications/App", i) + ".app";
    app.sourcePath = "/Volumes/Install\\Disk";
    app.softwareKey = SampleName("com.example.app", i);
    app.userKey = "root";
    app.company = "Éditeur";
    app.patch = i % 7 == 0;
    app.systemComponent = i % 11 == 0;
    return app;
}

Tabulo::ServiceInfo SampleService(std::size_t i) {
    Tabulo::ServiceInfo service;
    service.name = SampleText(SampleName("com.example.daemon", i));
    service.displayName = SampleText(SampleName("Démon ", i));
    service.command = SampleText(SampleName("/usr/libexec/daemon", i));
    service.startupMode = i % 3 == 0 ? "Disabled" : "Enabled";
    service.state = i % 2 == 0 ? "Running" : "Stopped";
    service.description = SampleText("Service de fond «système»");
    return service;
}

void FillSampleAccounts(Tabulo::LocalUserInfo& accounts) {
    for (std::size_t i = 0; i < 150; ++i) {
        Tabulo::LocalUserInfo::UserSettings user;
        user.userName = SampleText(SampleName("user", i));
        user.fullUserName = SampleText(SampleName("José Müller ", i));
        user.description = "Local account";
        user.enabled = i % 5 != 0;
        user.locked = i % 9 == 0;
        user.passwordRequired = true;
        accounts.users.push_back(std::move(user));
        Tabulo::LocalUserInfo::GroupSettings group;
        group.name = SampleText(SampleName("group", i));
        group.description = SampleText("Groupe d'accès");
        if (i % 4 != 0) group.user = {SampleText(SampleName("user", i)), SampleText(SampleName("user", (i + 1) % 150))};
        if (i % 10 == 1) group.group = {"staff"};
        accounts.groups.push_back(std::move(group));
    }
}

void FillSamplePeripherals(Tabulo::InventoryTabuloInfo& document) {
    for (std::size_t i = 0; i < 20; ++i) {
        Tabulo::PrinterInfo printer;
        printer.name = SampleText(SampleName("Imprimante_", i));
        printer.description = "Floor 2";
        printer.port = SampleText(SampleName("ipp://printer", i) + ".local/ipp/print");
        printer.driverName = "Generic.ppd";
        printer.manufacturer = "HP";
        document.printer.push_back(std::move(printer));
        Tabulo::SharedResourceInfo share;
        share.name = SampleText(SampleName("Partage ", i));
        share.type = "smb";
        share.description = "Shared folder";
        share.path = SampleText(SampleName("/Users/Shared/Dossier", i));
        if (i % 2 == 0) {
            Tabulo::PermissionInfo everyone;
            everyone.user = "everyone";
            everyone.type = "allow";
            everyone.access = "read";
            share.permissions = {everyone, everyone};
            share.permissions.back().user = "staff";
            share.permissions.back().access = "read,write";
        }
        document.sharedResources.push_back(std::move(share));
    }
    for (std::size_t i = 0; i < 3; ++i) {
        Tabulo::MonitorInfo display;
        display.manufacturer = "APP";
        display.model = SampleText(SampleName("APPa03", i));
        display.name = "Color LCD";
        display.serial = SampleText(SampleName("SN", i));
        display.date = 1609459200 + static_cast<std::int64_t>(i) * 86400;
        display.revision = "1.4";
        document.displays.push_back(std::move(display));
        Tabulo::KeyboardInfo keyboard;
        keyboard.pnpDeviceId = SampleText(SampleName("0x02", i));
        keyboard.type = i == 0 ? "USB" : "Bluetooth";
        keyboard.language = keyboard.layout = SampleText("Français");
        keyboard.description = "0x05ac";
        keyboard.manufacturer = "Apple Inc.";
        document.keyboard.push_back(std::move(keyboard));
        Tabulo::SmbSystemSlotInfo slot;
        slot.slotId = i == 2 ? -1 : static_cast<std::int32_t>(i + 8);
        slot.name = i == 2 ? "TPM 2.0" : SampleText(SampleName("PCIe Slot ", i));
        slot.type = "PCI Express";
        slot.description = "Available";
        document.boards.push_back(std::move(slot));
        Tabulo::HardwareInfo usb;
        usb.pnpDeviceId = SampleText(SampleName("0x1410000", i));
        usb.name = "USB Hub";
        usb.manufacturer = SampleText("Génériqué");
        document.drivers.push_back(std::move(usb));
        Tabulo::RunCommandInfo command;
        command.name = SampleText(SampleName("login-item", i));
        command.command = "/Applications/Helper.app";
        command.type = "LoginItem";
        command.path = "/Library/LaunchAgents";
        document.startupCommand.push_back(std::move(command));
        Tabulo::NetworkDriveInfo drive;
        drive.unit = SampleName("/Volumes/share", i);
        drive.path = SampleName("//server/share", i);
        drive.server = "server";
        document.unitMappings.push_back(std::move(drive));
    }
    Tabulo::CdromInfo drive;
    drive.busType = "SATA";
    drive.manufacturer = "MATSHITA";
    drive.mediaType = "DVD-ROM";
    drive.model = "DVD-R UJ-8A8";
    drive.pnpDeviceId = "/dev/disk3";
    drive.serial = "X1";
    drive.features = {"CD-ROM", "DVD-ROM", "DVD-R"};
    Common::LogicalDiskInfo medium;
    medium.fileSystem = "cd9660";
    medium.mountPoint = "/Volumes/Disque";
    medium.volumeName = "Disque";
    medium.totalSpace = 650000000;
    document.cdrom.push_back(drive);
    drive.pnpDeviceId = "/dev/disk4";
    drive.logicalDisk.push_back(medium);
    document.cdrom.push_back(std::move(drive));
    Tabulo::VideoInfo video;
    video.driverName = "com.apple.driver.AppleIntelGraphics";
    video.name = video.chipset = "Intel Iris Plus Graphics";
    video.dac = "IOAccelerator";
    video.size = 1610612736;
    video.version = "1.2.3";
    video.versionBios = "101.0";
    video.manufacturer = "Intel";
    document.videoCards.push_back(video);
    Tabulo::StoreSoftwareInfo store;
    store.programId = "com.example.store";
    store.name = SampleText("Store Äpp");
    store.version = "2.0";
    store.date = Tabulo::StoreSoftwareInfo::TimePoint(std::chrono::milliseconds(1700000000123));
    store.languages = {"en", "fr"};
    document.storeSoftware.push_back(std::move(store));
    Tabulo::FeaturesInfo feature;
    feature.version = "1.0";
    feature.name = "Feature";
    document.features.push_back(std::move(feature));
}

void FillSampleHardware(Tabulo::InventoryTabuloInfo& document) {
    Common::NetworkAdapterInfo adapter;
    adapter.name = "en0 - Wi-Fi";
    adapter.type = "IEEE80211";
    adapter.manufacturer = "Apple";
    adapter.macAddress = "a4:83:e7:00:00:01";
    adapter.isDhcpEnabled = true;
    adapter.dhcpServer = "192.168.1.1";
    adapter.dhcpObtd = 1700000000;
    adapter.dhcpExp = 1700086400;
    adapter.speed = 1000000000;
    adapter.dns = {"192.168.1.1"};
    adapter.gateway = {"192.168.1.1"};
    adapter.address = {Common::IpAddressInfo{}};
    adapter.address.front().ipAddress = "192.168.1.20";
    adapter.address.front().ipMask = "255.255.255.0";
    document.networkAdapter.push_back(adapter);
    Common::PhysicalDiskInfo disk;
    disk.size = 500107862016;
    disk.busType = "PCI-Express";
    disk.pnpDeviceId = "disk0";
    disk.model = "APPLE SSD AP0512";
    disk.serial = "S1";
    disk.mediaType = "SSD";
    Common::LogicalDiskInfo volume;
    volume.fileSystem = "apfs";
    volume.mountPoint = "/";
    volume.volumeName = "Macintosh HD";
    volume.totalSpace = 494384795648;
    volume.freeSpace = 200000000000;
    disk.logicalDisks.push_back(volume);
    Common::DiskPartitionInfo partition;
    partition.name = "EFI";
    partition.uniqueId = "disk0s1";
    partition.size = 314572800;
    partition.order = 1;
    partition.hasFileSystem = true;
    disk.partitions.push_back(partition);
    document.disk.push_back(disk);
    for (int i = 0; i < 2; ++i) {
        Common::SmbMemoryDeviceInfo device;
        device.bank = i == 0 ? "BANK 0" : "BANK 1";
        device.name = "DIMM" + std::to_string(i);
        device.handler = "0x001" + std::to_string(i);
        device.size = 8589934592;
        device.speed = 2133;
        device.type = "LPDDR3";
        document.memorySlot.push_back(device);
        Common::SmbPortConnectorInfo port;
        port.erd = "USB-C " + std::to_string(i);
        port.name = "Thunderbolt";
        port.type = "USB";
        document.portConnectors.push_back(port);
    }
    Common::ProcessorInfo processor;
    processor.model = "Intel(R) Core(TM) i5-8257U CPU @ 1.40GHz";
    processor.manufacturer = "GenuineIntel";
    processor.family = "Core i5";
    processor.coreCount = 4;
    processor.logicalProcessors = 8;
    processor.populated = true;
    processor.frequency = processor.speed = 1400000000;
    processor.features = {"FPU", "SSE4.2"};
    document.processorSlot.push_back(processor);
    auto& memory = document.memory;
    memory.slotCount = 2;
    memory.physicalMemorySize = 17179869184;
    memory.freePhysicalMemory = 4294967296;
    memory.maxRam = 19327352832;
    auto& os = document.os;
    os.name = "macOS";
    os.version = "14.1";
    os.architecture = "x86_64";
    os.manufacturer = "Apple Inc.";
    os.kernel = "Darwin 23.1.0";
    os.language = SampleText("français");
    os.installDate = std::chrono::milliseconds(1690000000000);
    auto& setup = document.setup;
    setup.baseBoard.manufacturer = "Apple Inc.";
    setup.baseBoard.product = "Mac-827FAC58A8FDFA22";
    setup.chassis.manufacturer = "Apple Inc.";
    setup.chassis.type = "Laptop";
    setup.system.manufacturer = "Apple Inc.";
    setup.system.product = "MacBookPro16,2";
    setup.system.serial = "C02XXXX";
    setup.system.id = "5D2A0B5C-0000-0000-0000-000000000001";
    setup.smbiosVersion = "3.3";
    document.bios.version = "1715.40.15.0.0";
    document.bios.manufacturer = "Apple Inc.";
    document.bios.date = 1695168000;
    document.bios.romSize = 16777216;
}

}  // namespace

Tabulo::InventoryTabuloInfo SampleInventory(std::size_t applications, std::size_t services) {
    Tabulo::InventoryTabuloInfo document;
    document.agentConfiguration.profile = 42;
    document.agentConfiguration.agentVersion = "9.25.1.0";
    document.device.alias = "probe-alias";
    document.device.guid = "probe-guid";
    document.device.assetDate = 1700000000000;
    document.device.name = "mac-probe";
    document.device.type = 1;
    document.location.latitude = 40.7128;
    document.location.longitude = -74.006;
    document.location.height = 10.5;
    document.location.acceleration = 1.25;
    document.software.reserve(applications);
    for (std::size_t i = 0; i < applications; ++i) document.software.push_back(SampleApplication(i));
    for (std::size_t i = 0; i < services; ++i) document.service.push_back(SampleService(i));
    FillSampleAccounts(document.localUsers);
    FillSamplePeripherals(document);
    FillSampleHardware(document);
    return document;
}

}  // namespace Korvel::Testing
