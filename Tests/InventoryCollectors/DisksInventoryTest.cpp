// The disks collector: system_profiler's NVMe and Serial ATA disks with their partitions, and the
// hardware-registry fallbacks (Serial ATA disks with the mount table or the registry's partitions,
// the one solid-state disk).

#include "CORE/IdentificationSystem/Private/FirstInventory/CommandLineWrapper.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/DisksInventory.h"
#include "Tests/InventoryCollectors/CollectorTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Korvel::Testing;
using Korvel::Common::PhysicalDiskInfo;
using Korvel::Common::Platform::MountedFileSystem;
using Korvel::CORE::DisksInventory;

class DisksInventoryTest : public testing::Test {
protected:
    DisksInventoryTest() { LogAtLevel(7); }

    std::vector<PhysicalDiskInfo> Collect() {
        return DisksInventory(std::make_unique<Korvel::Common::CommandLineWrapper>()).GetInfo();
    }
    void ExpectRegistryBalanced() {
        EXPECT_TRUE(root.registry->Outstanding().empty());
        EXPECT_TRUE(root.registry->Problems().empty());
    }

    TestRoot root;
};

TEST_F(DisksInventoryTest, SystemProfilerDisksComeInDataTypeControllerAndDiskOrder) {
    ServeFixtureMacDisks(root);
    const auto disks = Collect();
    ASSERT_EQ(disks.size(), 3u);
    const struct {
        const char* id;
        const char* busType;
        const char* manufacturer;
        const char* mediaType;
        std::int64_t size;
        const char* model;
    } expected[] = {
        {"disk0", "NVMeExpress", "", "ssd", 500277790720, "APPLE SSD AP0512Q"},
        {"disk1", "SATA", "Intel", "Rotational", 1000204886016, "ST1000DM003"},
        {"disk2", "External SATA", "Acme Storage", "", 0, "Unsized Disk"},
    };
    for (std::size_t i = 0; i < disks.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(disks[i].pnpDeviceId, expected[i].id);
        EXPECT_EQ(disks[i].busType, expected[i].busType);
        EXPECT_EQ(disks[i].manufacturer, expected[i].manufacturer);
        EXPECT_EQ(disks[i].mediaType, expected[i].mediaType);
        EXPECT_EQ(disks[i].size, expected[i].size);
        EXPECT_EQ(disks[i].model, expected[i].model);
    }
    EXPECT_EQ(disks[0].serial, "0ba0123456789abc");

    // disk0: the volume map gives the APFS partition the storage volume whose physical store it is.
    const auto& partitions = disks[0].partitions;
    ASSERT_EQ(partitions.size(), 4u);
    const struct {
        const char* name;
        std::int64_t order;
        std::int64_t size;
        std::int64_t freeSpace;
        const char* fileSystem;
        const char* type;
        bool cipher;
    } layout[] = {
        {"disk0s1", 20480, 314572800, 0, "MS-DOS FAT32", "System Partition", false},
        {"disk0s2", 314593280, 494384795648, 250000000000, "APFS", "Apple APFS", true},
        {"disk0s3", 494699388928, 5368664064, 0, "APFS", "Apple APFS Recovery", false},
        {"Unallocated", 500068052992, 209737728, 209737728, "", "Unallocated", false},
    };
    for (std::size_t i = 0; i < partitions.size(); ++i) {
        SCOPED_TRACE(layout[i].name);
        EXPECT_EQ(partitions[i].name, layout[i].name);
        EXPECT_EQ(partitions[i].order, layout[i].order);
        EXPECT_EQ(partitions[i].size, layout[i].size);
        EXPECT_EQ(partitions[i].freeSpace, layout[i].freeSpace);
        EXPECT_EQ(partitions[i].fileSystem, layout[i].fileSystem);
        EXPECT_EQ(partitions[i].type, layout[i].type);
        EXPECT_EQ(partitions[i].isCipher, layout[i].cipher);
    }
    EXPECT_EQ(partitions[0].uniqueId, "{9C1D2E3F-4A5B-4C6D-8E7F-8091A2B3C4D5}");
    EXPECT_EQ(partitions[2].uniqueId, "disk0s3");
    ASSERT_EQ(disks[0].logicalDisks.size(), 1u);
    EXPECT_EQ(disks[0].logicalDisks[0].mountPoint, "/System/Volumes/Data");
    EXPECT_EQ(disks[0].logicalDisks[0].driveType, "ssd");
    EXPECT_TRUE(disks[1].partitions.empty());
    EXPECT_TRUE(disks[1].logicalDisks.empty());
    EXPECT_TRUE(Logged(root, "Volumes not found"));
    ExpectRegistryBalanced();
}

TEST_F(DisksInventoryTest, SerialAtaFallbackTakesTheMountTable) {
    root.commandRunner->Answer(DisksInventory::SYSTEM_PROFILER_COMMAND, "");
    root.registry->Load(FixturePath("ioreg/sata_disks.json"));
    const auto mounted = [](const char* point, const char* type, const char* from, std::uint64_t block,
                            std::uint64_t total,
                            std::uint64_t free) { return MountedFileSystem{point, type, from, block, total, free}; };
    root.mountTable->mounts = {
        mounted("/", "apfs", "/dev/disk1s1", 4096, 1000, 250),
        mounted("/dev", "devfs", "devfs", 512, 400, 0),
        mounted("/net", "autofs", "map -hosts", 512, 10, 10),
        mounted("/Network/Servers", "autofs", "map auto_Servers", 512, 10, 10),
        mounted("/Volumes/MobileBackups", "mtmfs", "mtmfs", 4096, 10, 10),
        mounted("/Volumes/Empty", "hfs", "/dev/disk2s1", 4096, 0, 0),
        mounted("/Volumes/Storage", "hfs", "/dev/disk1s2", 512, 2000, 100),
    };
    const auto disks = Collect();
    ASSERT_EQ(disks.size(), 1u) << "the ATAPI device behind the second port is no disk";
    const auto& disk = disks[0];
    EXPECT_EQ(disk.serial, "WD-WCC4E1234567");
    EXPECT_EQ(disk.model, "WDC WD10EZEX-08WN4A0");
    EXPECT_EQ(disk.busType, "SATA");
    EXPECT_EQ(disk.mediaType, "FIXED");
    EXPECT_EQ(disk.pnpDeviceId, "");
    EXPECT_EQ(disk.size, 4096 * 1000 + 512 * 2000);
    ASSERT_EQ(disk.logicalDisks.size(), 2u);
    EXPECT_EQ(disk.logicalDisks[0].mountPoint, "/");
    EXPECT_EQ(disk.logicalDisks[0].freeSpace, 4096 * 250);
    EXPECT_EQ(disk.logicalDisks[0].fileSystem, "apfs");
    EXPECT_EQ(disk.logicalDisks[0].volumeName, "/dev/disk1s1");
    EXPECT_EQ(disk.logicalDisks[0].volumeSerial, "/dev/disk1s1");
    EXPECT_EQ(disk.logicalDisks[1].mountPoint, "/Volumes/Storage");
    EXPECT_TRUE(disk.partitions.empty());
    EXPECT_TRUE(Logged(root, "Empty device id, unable to load partitions"));
    EXPECT_EQ(root.commandRunner->Calls(), std::vector<std::string>{DisksInventory::SYSTEM_PROFILER_COMMAND});
    ExpectRegistryBalanced();
}

TEST_F(DisksInventoryTest, SerialAtaFallbackWithoutMountsTakesTheRegistryPartitions) {
    root.commandRunner->Answer(DisksInventory::SYSTEM_PROFILER_COMMAND, "");
    root.commandRunner->Answer("diskutil info -plist /dev/disk1s1", "");
    root.commandRunner->AnswerWithFixture("diskutil info -plist /dev/disk1s2", "tools/diskutil/info-disk1s2.plist");
    root.registry->Load(FixturePath("ioreg/sata_disks.json"));
    const auto disks = Collect();
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0].size, 1000204886016) << "the size of the media that holds the scheme";
    ASSERT_EQ(disks[0].logicalDisks.size(), 1u) << "the partition that is not open is left out";
    const auto& logical = disks[0].logicalDisks[0];
    EXPECT_EQ(logical.totalSpace, 999995129856);
    EXPECT_EQ(logical.freeSpace, 400000000000);
    EXPECT_EQ(logical.mountPoint, "/Volumes/Storage");
    EXPECT_EQ(logical.volumeName, "disk1s2 Untitled 2");
    EXPECT_EQ(logical.volumeSerial, "6F708192-A3B4-45C6-97D8-E9FA0B1C2D3E");
    ExpectRegistryBalanced();
}

TEST_F(DisksInventoryTest, WithoutSerialAtaDevicesTheSolidStateDiskIsSizedFromTheDocumentsFolder) {
    root.commandRunner->Answer(DisksInventory::SYSTEM_PROFILER_COMMAND, "");
    root.registry->Load(FixturePath("ioreg/solid_state.json"));
    root.hostFacts->freeSpace[root.Home()] = 123456789;
    root.hostFacts->totalSpace = 494384795648;
    const auto disks = Collect();
    ASSERT_EQ(disks.size(), 1u);
    const auto& disk = disks[0];
    EXPECT_EQ(disk.pnpDeviceId, "");
    EXPECT_EQ(disk.mediaType, "FIXED");
    EXPECT_EQ(disk.serial, "C02XYZ12AB34");
    EXPECT_EQ(disk.manufacturer, "Apple Inc.");
    EXPECT_EQ(disk.busType, "PCI-Express");
    EXPECT_EQ(disk.model, "APPLE SSD AP0512Q");
    EXPECT_EQ(disk.size, 494384795648);
    ASSERT_EQ(disk.logicalDisks.size(), 1u);
    EXPECT_EQ(disk.logicalDisks[0].fileSystem, "APFS");
    EXPECT_EQ(disk.logicalDisks[0].mountPoint, "disk3s1");
    EXPECT_EQ(disk.logicalDisks[0].freeSpace, 123456789);
    EXPECT_EQ(disk.logicalDisks[0].totalSpace, 494384795648);
    EXPECT_TRUE(Logged(root, "No IOService in IORegistry"));
    ExpectRegistryBalanced();

    // Without the PCI service there is no disk at all.
    root.registry->Load(FixturePath("ioreg/platform_expert.json"));
    EXPECT_TRUE(Collect().empty());
}

TEST_F(DisksInventoryTest, RefusalsAndMalformedOutput) {
    try {
        DisksInventory(std::unique_ptr<Korvel::Common::ICommandLineWrapper>());
        ADD_FAILURE() << "an empty wrapper was taken";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "command line is null");
    }
    // Output that is not a property list leaves the collector as the parser's error.
    for (const char* output : {"<plist><array><bogus/></array></plist>", "<plist><dict/></plist>", "<unclosed"}) {
        root.commandRunner->Answer(DisksInventory::SYSTEM_PROFILER_COMMAND, output);
        EXPECT_ANY_THROW(Collect()) << output;
    }
    // A data type or controller without "_items" is skipped.
    root.commandRunner->Answer(
        DisksInventory::SYSTEM_PROFILER_COMMAND,
        Plist("<array><dict>" + PlistKey("_dataType", PlistString("SPNVMeDataType")) + "</dict><dict>" +
              PlistKey("_dataType", PlistString("SPSerialATADataType")) +
              PlistKey("_items", "<array><dict>" + PlistKey("_name", PlistString("x")) + "</dict></array>") +
              "</dict></array>"));
    EXPECT_TRUE(Collect().empty());
}

}  // namespace
