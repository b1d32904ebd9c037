// The partitions collector over diskutil listings built from tables, the fixture listings of one
// Mac and a registry of partition media: unallocated space, type names, identifiers, FileVault,
// logical disks from APFS data volumes, refused ids and tool failures.

#include "Base/Common/Mac/MacXMLToJSONParser.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/CommandLineWrapper.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/PartitionsInventory.h"
#include "Tests/InventoryCollectors/CollectorTestSupport.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using namespace Korvel::Testing;
using Korvel::Common::DiskPartitionInfo;
using Korvel::Common::PhysicalDiskInfo;
using Korvel::CORE::PartitionsInventory;

constexpr std::int64_t MiB = 1048576;

class PartitionsInventoryTest : public testing::Test {
protected:
    PartitionsInventoryTest() { LogAtLevel(7); }

    PhysicalDiskInfo LoadDisk(const std::string& id, const std::string& listing) {
        root.commandRunner->Answer("diskutil list -plist " + id, listing);
        PhysicalDiskInfo disk;
        disk.pnpDeviceId = id;
        partitions.Load(disk, 0);
        return disk;
    }

    // Hands the collector a system_profiler output (its storage data) and the entry of disk `id`
    // that lists one volume.
    void SetVolumeMap(const std::string& profiler, const std::string& id, const boost::property_tree::ptree& volume) {
        boost::property_tree::ptree tree;
        Korvel::Common::MacXMLToJSONParser(profiler, tree).Parse("plist.array");
        boost::property_tree::ptree entry;
        entry.add_child("volumes", boost::property_tree::ptree()).push_back({"", volume});
        partitions.SetSystemProfilerData(tree, {{id, entry}});
    }

    TestRoot root;
    Korvel::Common::CommandLineWrapper wrapper;
    PartitionsInventory partitions{wrapper};
};

using Layout = std::tuple<std::string, std::int64_t, std::int64_t>;  // name, order, size

std::vector<Layout> LayoutOf(const PhysicalDiskInfo& disk) {
    std::vector<Layout> layout;
    for (const auto& partition : disk.partitions) layout.emplace_back(partition.name, partition.order, partition.size);
    return layout;
}

TEST_F(PartitionsInventoryTest, UnallocatedSpaceIsTheGapsOfAtLeast16MiB) {
    const auto at = [](const char* id, std::int64_t offset, std::int64_t size) {
        return ListedPartition{id, "Apple_HFS", "", size, offset};
    };
    const struct {
        const char* name;
        std::string content;
        std::int64_t diskSize;
        std::vector<ListedPartition> listed;
        std::vector<Layout> expected;
    } cases[] = {
        {"a tail of 1 MiB",
         "GUID_partition_scheme",
         501 * MiB,
         {at("disk0s1", MiB, 100 * MiB), at("disk0s2", 101 * MiB, 399 * MiB)},
         {{"disk0s1", MiB, 100 * MiB}, {"disk0s2", 101 * MiB, 399 * MiB}}},
        {"a tail of 20 MiB",
         "GUID_partition_scheme",
         520 * MiB,
         {at("disk0s1", MiB, 100 * MiB), at("disk0s2", 101 * MiB, 399 * MiB)},
         {{"disk0s1", MiB, 100 * MiB}, {"disk0s2", 101 * MiB, 399 * MiB}, {"Unallocated", 500 * MiB, 20971520}}},
        {"gaps of 20 and 30 MiB, listed out of order",
         "GUID_partition_scheme",
         351 * MiB,
         {at("disk0s3", 251 * MiB, 100 * MiB), at("disk0s1", MiB, 100 * MiB), at("disk0s2", 121 * MiB, 100 * MiB)},
         {{"disk0s1", MiB, 100 * MiB},
          {"Unallocated", 101 * MiB, 52428800},
          {"disk0s2", 121 * MiB, 100 * MiB},
          {"disk0s3", 251 * MiB, 100 * MiB}}},
        {"a gap of one byte under 16 MiB",
         "GUID_partition_scheme",
         201 * MiB + 16777215,
         {at("disk0s1", MiB, 100 * MiB), at("disk0s2", 101 * MiB + 16777215, 100 * MiB)},
         {{"disk0s1", MiB, 100 * MiB}, {"disk0s2", 101 * MiB + 16777215, 100 * MiB}}},
        {"a gap of exactly 16 MiB",
         "GUID_partition_scheme",
         201 * MiB + 16777216,
         {at("disk0s1", MiB, 100 * MiB), at("disk0s2", 101 * MiB + 16777216, 100 * MiB)},
         {{"disk0s1", MiB, 100 * MiB},
          {"Unallocated", 101 * MiB, 16777216},
          {"disk0s2", 101 * MiB + 16777216, 100 * MiB}}},
        {"a whole scheme without partitions",
         "GUID_partition_scheme",
         1024 * MiB,
         {},
         {{"Unallocated", 0, 1024 * MiB}}},
        {"a whole HFS disk", "Apple_HFS", 1024 * MiB, {}, {}},
        {"an offset the registry lacks",
         "GUID_partition_scheme",
         2048 * MiB,
         {at("disk0s1", 20480, 100 * MiB), {"disk0s3", "Apple_HFS", "", 100 * MiB, std::nullopt}},
         {{"disk0s3", 3, 100 * MiB}, {"disk0s1", 20480, 100 * MiB}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadPartitionMedia(root, c.listed);
        const auto disk = LoadDisk("disk0", DiskutilList("disk0", c.content, c.diskSize, c.listed));
        EXPECT_EQ(LayoutOf(disk), c.expected);
        for (const auto& partition : disk.partitions) {
            if (partition.name != "Unallocated") continue;
            EXPECT_EQ(partition.uniqueId, "UNALLOCATED");
            EXPECT_EQ(partition.type, "Unallocated");
            EXPECT_EQ(partition.freeSpace, partition.size);
            EXPECT_FALSE(partition.hasFileSystem);
        }
    }
    EXPECT_EQ(LogMessages(root, "Unallocated space skipped for disk0: no partition scheme or unknown offsets").size(),
              1u);
}

TEST_F(PartitionsInventoryTest, TheExtentsAloneDecideTheUnallocatedEntry) {
    using Extent = PartitionsInventory::PartitionExtent;
    EXPECT_FALSE(PartitionsInventory::BuildUnallocatedPartition({}, 0));
    EXPECT_FALSE(PartitionsInventory::BuildUnallocatedPartition({{0, 10 * MiB}}, 100 * MiB)) << "an extent at 0";
    EXPECT_FALSE(PartitionsInventory::BuildUnallocatedPartition({{MiB, 99 * MiB}}, -1));
    // Extents of no size are ignored; overlapping ones do not count their overlap as a gap.
    const auto overlapping = PartitionsInventory::BuildUnallocatedPartition(
        {{MiB, 50 * MiB}, {10 * MiB, 0}, {20 * MiB, 10 * MiB}}, 100 * MiB);
    ASSERT_TRUE(overlapping);
    EXPECT_EQ(overlapping->order, 51 * MiB);
    EXPECT_EQ(overlapping->size, 49 * MiB);
    const auto whole = PartitionsInventory::BuildUnallocatedPartition(std::vector<Extent>{}, 16 * MiB);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->order, 0);
}

TEST_F(PartitionsInventoryTest, TypesFileSystemsAndIdentifiers) {
    const std::vector<ListedPartition> listed = {
        {"disk2s1", "EFI", "9c1d2e3f-4a5b-4c6d-8e7f-8091a2b3c4d5", 200 * MiB, std::nullopt},
        {"disk2s2", "apple_apfs", "{1a2b3c4d-5e6f-4071-8293-a4b5c6d7e8f9}", 300 * MiB, std::nullopt},
        {"disk2s3", "Microsoft Basic Data", "", 400 * MiB, std::nullopt},
        {"disk2s4", "", "", 500 * MiB, std::nullopt},
    };
    const auto disk = LoadDisk("disk2", DiskutilList("disk2", "GUID_partition_scheme", 2000 * MiB, listed));
    ASSERT_EQ(disk.partitions.size(), 4u);
    const struct {
        const char* uniqueId;
        const char* type;
        const char* fileSystem;
        bool known;
        std::int64_t order;
    } expected[] = {
        {"{9C1D2E3F-4A5B-4C6D-8E7F-8091A2B3C4D5}", "System Partition", "FAT32", true, 1},
        {"{1A2B3C4D-5E6F-4071-8293-A4B5C6D7E8F9}", "Apple APFS", "APFS", true, 2},
        {"disk2s3", "Microsoft Basic Data", "", false, 3},
        {"disk2s4", "Unknown", "", false, 4},
    };
    for (std::size_t i = 0; i < disk.partitions.size(); ++i) {
        SCOPED_TRACE(disk.partitions[i].name);
        EXPECT_EQ(disk.partitions[i].uniqueId, expected[i].uniqueId);
        EXPECT_EQ(disk.partitions[i].type, expected[i].type);
        EXPECT_EQ(disk.partitions[i].fileSystem, expected[i].fileSystem);
        EXPECT_EQ(disk.partitions[i].hasFileSystem, expected[i].known);
        EXPECT_EQ(disk.partitions[i].order, expected[i].order);
        EXPECT_FALSE(disk.partitions[i].isCipher) << "only exact Apple_APFS content asks FileVault";
    }
    for (const char* name : {"Journaled HFS+", "ntfs", "MS-DOS FAT32", "apfs", "ISO9660"})
        EXPECT_TRUE(PartitionsInventory::IsKnownFileSystem(name)) << name;
    for (const char* name : {"Unknown", "", "HFS++", "ext5"})
        EXPECT_FALSE(PartitionsInventory::IsKnownFileSystem(name)) << name;
    EXPECT_EQ(PartitionsInventory::GetGptTypeName("{ebd0a0a2-b9e5-4433-87c0-68b6b72699c7}"), "Basic Data");
    EXPECT_EQ(PartitionsInventory::GetGptTypeName("EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"), "");
}

TEST_F(PartitionsInventoryTest, FileVaultEnciphersApfsPartitionsAndIsAskedOncePerDisk) {
    const std::vector<ListedPartition> listed = {
        {"disk0s1", "Apple_APFS", "", 300 * MiB, std::nullopt},
        {"disk0s2", "Apple_APFS_Recovery", "", 300 * MiB, std::nullopt},
        {"disk0s3", "Apple_APFS", "", 300 * MiB, std::nullopt},
    };
    const auto listing = DiskutilList("disk0", "GUID_partition_scheme", 1000 * MiB, listed);
    const struct {
        const char* status;
        bool on;
    } cases[] = {{"status-on.txt", true}, {"status-off.txt", false}};
    int runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        root.commandRunner->AnswerWithFixture("fdesetup status", std::string("tools/fdesetup/") + c.status);
        const auto disk = LoadDisk("disk0", listing);
        ASSERT_EQ(disk.partitions.size(), 3u);
        for (const auto& partition : disk.partitions) {
            const bool apfs = partition.name != "disk0s2";
            EXPECT_EQ(partition.isCipher, apfs && c.on) << partition.name;
            EXPECT_EQ(partition.typeCipher, apfs && c.on ? "FileVault" : "") << partition.name;
        }
        const auto calls = root.commandRunner->Calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "fdesetup status"), ++runs);
    }
}

TEST_F(PartitionsInventoryTest, LogicalDisksAreTheMountedDataVolumesOfTheDisksContainers) {
    root.commandRunner->AnswerWithFixture("diskutil apfs list -plist", "tools/diskutil/apfs-list.plist");
    root.commandRunner->AnswerWithFixture("diskutil info -plist disk3s1", "tools/diskutil/info-disk3s1.plist");
    root.commandRunner->AnswerWithFixture("diskutil info -plist disk3s5", "tools/diskutil/info-unmounted.plist");
    PhysicalDiskInfo disk;
    disk.pnpDeviceId = "disk0";
    disk.mediaType = "SSD";
    DiskPartitionInfo apfs;
    apfs.type = "Apple APFS";
    disk.partitions.push_back(apfs);
    partitions.LoadLogicalDisks(disk);
    ASSERT_EQ(disk.logicalDisks.size(), 1u);
    const auto& logical = disk.logicalDisks[0];
    EXPECT_EQ(logical.freeSpace, 250000000000);
    EXPECT_EQ(logical.totalSpace, 494384795648);
    EXPECT_EQ(logical.fileSystem, "APFS");
    EXPECT_EQ(logical.mountPoint, "/System/Volumes/Data");
    EXPECT_EQ(logical.volumeName, "Macintosh HD - Data");
    EXPECT_EQ(logical.volumeSerial, "{B2C3D4E5-F607-4182-93A4-B5C6D7E8F901}");
    EXPECT_EQ(logical.driveType, "SSD");
    EXPECT_TRUE(Logged(root, "Data-role volume disk3s5 is not mounted, skipping"));

    // A disk with logical disks already, or without an APFS partition, runs nothing.
    const auto before = root.commandRunner->Calls().size();
    partitions.LoadLogicalDisks(disk);
    PhysicalDiskInfo plain;
    plain.pnpDeviceId = "disk1";
    partitions.LoadLogicalDisks(plain);
    EXPECT_EQ(root.commandRunner->Calls().size(), before);
    EXPECT_EQ(disk.logicalDisks.size(), 1u);
    EXPECT_TRUE(Logged(root, "No Apple_APFS partition found, unable to derive logical disks"));

    // A listing without containers.
    root.commandRunner->Answer("diskutil apfs list -plist", Plist("<dict></dict>"));
    PhysicalDiskInfo other;
    other.pnpDeviceId = "disk0";
    other.partitions.push_back(apfs);
    partitions.LoadLogicalDisks(other);
    EXPECT_TRUE(other.logicalDisks.empty());
    EXPECT_TRUE(Logged(root, "diskutil apfs list did not report Containers"));
}

TEST_F(PartitionsInventoryTest, UnsafeIdsRunNoCommand) {
    for (const char* id : {"disk0;rm", "disk 0", "-list", "disk$(reboot)", "disk0`id`", "disk0|x"}) {
        SCOPED_TRACE(id);
        PhysicalDiskInfo disk;
        disk.pnpDeviceId = id;
        partitions.Load(disk, 0);
        EXPECT_TRUE(disk.partitions.empty());
        EXPECT_TRUE(Logged(root, std::string("Unsafe device id, unable to load partitions: ") + id));
    }
    EXPECT_TRUE(root.commandRunner->Calls().empty());
    for (const char* id : {"disk0", "disk0s2", "6A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9", "/dev/disk1s1", "disk_a.b"})
        EXPECT_TRUE(PartitionsInventory::IsSafeDeviceId(id)) << id;
    EXPECT_FALSE(PartitionsInventory::IsSafeDeviceId(""));
    EXPECT_FALSE(PartitionsInventory::IsSafeDeviceId("disk\xc3\xa9"));

    // A storage volume whose UUID would change the command is not asked for its physical store.
    const std::string profiler =
        Plist("<array><dict>" + PlistKey("_dataType", PlistString("SPStorageDataType")) +
              PlistKey("_items", "<array><dict>" + PlistKey("volume_uuid", PlistString("x; reboot")) +
                                     PlistKey("physical_drive",
                                              "<dict>" + PlistKey("device_name", PlistString("Model A")) + "</dict>") +
                                     "</dict></array>") +
              "</dict></array>");
    boost::property_tree::ptree volume;
    volume.put("bsd_name", "disk0s1");
    SetVolumeMap(profiler, "disk0", volume);
    root.commandRunner->Answer("diskutil list -plist disk0", "");
    PhysicalDiskInfo disk;
    disk.pnpDeviceId = "disk0";
    disk.model = "Model A";
    partitions.Load(disk, 0);
    EXPECT_TRUE(Logged(root, "Unsafe volume id, unable to query physical store: x; reboot"));
    EXPECT_EQ(root.commandRunner->Calls(), std::vector<std::string>{"diskutil list -plist disk0"});
}

TEST_F(PartitionsInventoryTest, ToolFailuresAndOddListingsGiveTheirLinesAndDefaults) {
    const std::string wholeDisk =
        PlistKey("DeviceIdentifier", PlistString("disk0")) + PlistKey("Content", PlistString("GUID_partition_scheme"));
    const struct {
        const char* name;
        std::string listing;
        const char* line;
        std::vector<Layout> expected;
    } cases[] = {
        {"no output", "", "No plist data returned for disk0", {}},
        {"not XML", "this is not a property list", "Error parsing plist for disk0: ", {}},
        {"no root dictionary", Plist("<array/>"), "Error parsing plist for disk0: XML does not contain main tags", {}},
        {"no AllDisksAndPartitions",
         Plist("<dict>" + PlistKey("AllDisks", "<array/>") + "</dict>"),
         "diskutil did not report AllDisksAndPartitions for disk0",
         {}},
        {"another disk only", DiskutilList("disk1", "GUID_partition_scheme", 100 * MiB, {}), nullptr, {}},
        {"sizes as text",
         Plist("<dict>" +
               PlistKey(
                   "AllDisksAndPartitions",
                   "<array><dict>" + wholeDisk + PlistKey("Size", PlistString("big")) +
                       PlistKey("Partitions", "<array><dict>" + PlistKey("DeviceIdentifier", PlistString("disk0s1")) +
                                                  PlistKey("Size", PlistString("large")) + "</dict></array>") +
                       "</dict></array>") +
               "</dict>"),
         "Unallocated space skipped for disk0",
         {{"disk0s1", 1, 0}}},
        {"partitions that are not an array",
         Plist("<dict>" +
               PlistKey("AllDisksAndPartitions", "<array><dict>" + wholeDisk +
                                                     PlistKey("Size", PlistInteger(64 * MiB)) +
                                                     PlistKey("Partitions", PlistString("none")) + "</dict></array>") +
               "</dict>"),
         "Disk disk0 has no partitions",
         {{"Unallocated", 0, 64 * MiB}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto disk = LoadDisk("disk0", c.listing);
        EXPECT_EQ(LayoutOf(disk), c.expected);
        if (c.line != nullptr) {
            EXPECT_TRUE(Logged(root, c.line));
        }
    }
    PhysicalDiskInfo unnamed;
    partitions.Load(unnamed, 0);
    EXPECT_TRUE(Logged(root, "Empty device id, unable to load partitions"));
}

}  // namespace

namespace {

TEST_F(PartitionsInventoryTest, AVolumeWithoutAnApfsStoreIsFoundByItsDeviceIdentifier) {
    const auto storageVolume = [](const char* uuid, const char* fileSystem) {
        return "<dict>" + PlistKey("volume_uuid", PlistString(uuid)) +
               PlistKey("file_system", PlistString(fileSystem)) + PlistKey("size_in_bytes", PlistInteger(700 * MiB)) +
               PlistKey("free_space_in_bytes", PlistInteger(MiB)) +
               PlistKey("physical_drive", "<dict>" + PlistKey("device_name", PlistString("Model B")) +
                                              PlistKey("medium_type", PlistString("rotational")) + "</dict>") +
               "</dict>";
    };
    const std::string profiler =
        Plist("<array><dict>" + PlistKey("_dataType", PlistString("SPStorageDataType")) +
              PlistKey("_items", "<array>" + storageVolume("11111111-2222-4333-8444-555555555555", "Journaled HFS+") +
                                     "</array>") +
              "</dict></array>");
    boost::property_tree::ptree volume;
    volume.put("bsd_name", " disk1s2 ");
    volume.put("size_in_bytes", 5);
    SetVolumeMap(profiler, "disk1", volume);
    const std::string uuid = "11111111-2222-4333-8444-555555555555";
    root.commandRunner->Answer("diskutil info " + uuid + " | grep \"APFS Physical Store:\" | awk -F: '{print $2}'", "");
    root.commandRunner->Answer("diskutil info " + uuid + " | grep \"Device Identifier:\" | awk -F: '{print $2}'",
                               "         disk1s2\n");
    root.commandRunner->Answer("diskutil list -plist disk1",
                               DiskutilList("disk1", "GUID_partition_scheme", 1000 * MiB,
                                            {{"disk1s2", "Apple_HFS", "", 900 * MiB, std::nullopt}}));
    PhysicalDiskInfo disk;
    disk.pnpDeviceId = "disk1";
    disk.model = "Model B";
    partitions.Load(disk, 1);
    ASSERT_EQ(disk.partitions.size(), 1u);
    EXPECT_EQ(disk.partitions[0].size, 700 * MiB) << "the storage volume's size, not diskutil's";
    EXPECT_EQ(disk.partitions[0].freeSpace, MiB);
    EXPECT_EQ(disk.partitions[0].fileSystem, "Journaled HFS+");
    EXPECT_TRUE(disk.partitions[0].hasFileSystem);
    EXPECT_EQ(disk.mediaType, "rotational") << "an empty media type takes the storage volume's";
}

}  // namespace
