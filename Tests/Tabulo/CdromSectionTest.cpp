// The optical-drive collector over a registry tree of three SATA ports and diskutil's answers:
// drives in port order, the volume of an inserted disc, the device types, and handles released.

#include "Base/Common/Platform/Host/XmlPropertyListStore.h"
#include "Modules/TABULO/Inventory/CdromSection.h"
#include "Tests/InventoryCollectors/CollectorTestSupport.h"
#include "Tests/Tabulo/CollectorsTesting.h"

namespace {

using namespace Korvel::Testing;
using Korvel::Tabulo::CdromInfo;
using Korvel::Tabulo::CdromSection;

class CdromSectionTest : public CollectorTest {
protected:
    std::list<CdromInfo> Collect() {
        std::list<CdromInfo> drives;
        CdromSection().GetInfo(drives);
        return drives;
    }
    void ExpectReleased() {
        EXPECT_TRUE(root.registry->Outstanding().empty());
        EXPECT_TRUE(root.registry->Problems().empty());
    }
    static std::string Description(const std::string& body) { return Plist("<dict>" + body + "</dict>"); }
};

TEST_F(CdromSectionTest, AtapiDrivesInPortOrderWithTheVolumeOfTheInsertedDisc) {
    root.registry->Load(FixturePath("ioreg/optical_tree.json"));
    root.commandRunner->AnswerWithFixture("diskutil info -plist /dev/disk3", "tools/diskutil/info-disk3-udf.plist");
    root.commandRunner->Answer("diskutil info -plist /dev/", "Could not find disk: /dev/\n", 1);
    std::list<CdromInfo> drives(1);
    CdromSection().GetInfo(drives);
    ASSERT_EQ(drives.size(), 3u);
    drives.pop_front();

    const auto lines = root.commandRunner->CommandLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].program, "diskutil");
    EXPECT_EQ(lines[0].arguments, (std::vector<std::string>{"info", "-plist", "/dev/disk3"}));
    EXPECT_EQ(lines[1].arguments, (std::vector<std::string>{"info", "-plist", "/dev/"}));

    const auto& disc = drives.front();
    EXPECT_EQ(Json(disc), R"({"busType":"SATA","features":["CD-ROM","DVD-ROM"],"logicalDisk":[)"
                          R"({"driveType":"UDF","fileSystem":"udf","freeSpace":0,"serial":"",)"
                          R"("totalSpace":4700000000,"unit":"/Volumes/HOLIDAY_2025","volumeName":"HOLIDAY_2025"}],)"
                          R"("manufacturer":"HL-DT-ST","mediaType":"DVD","model":"HL-DT-ST DVDRW  GH41N",)"
                          R"("pnpDeviceId":"/dev/disk3","serial":"K1Q8A3B2211"})");
    const auto& empty = drives.back();
    EXPECT_EQ(U8(empty.pnpDeviceId), "/dev/");
    EXPECT_EQ(U8(empty.model), "OPTIARC DVD RW AD-5680H");
    EXPECT_EQ(U8(empty.manufacturer), "OPTIARC");
    EXPECT_EQ(U8(empty.serial), "3K1Z7AB");
    EXPECT_TRUE(empty.logicalDisk.empty());
    EXPECT_TRUE(empty.features.empty());
    ExpectReleased();
}

TEST_F(CdromSectionTest, ADriveWithoutItsEntriesBelowHasEmptyFields) {
    // The ATAPI device of this tree has no properties and no entries below it.
    root.registry->Load(FixturePath("ioreg/sata_disks.json"));
    root.commandRunner->Answer("diskutil info -plist /dev/", "");
    const auto drives = Collect();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(Json(drives.front()),
              R"({"busType":"","features":null,"logicalDisk":null,"manufacturer":"","mediaType":"",)"
              R"("model":"","pnpDeviceId":"/dev/","serial":""})");
    ExpectReleased();
}

TEST_F(CdromSectionTest, NoBridgeOrNoControllerGivesNoDrive) {
    EXPECT_TRUE(Collect().empty());
    root.registry->Load(FixturePath("ioreg/sata_no_ahci.json"));
    EXPECT_TRUE(Collect().empty());
    ExpectReleased();
    EXPECT_TRUE(root.commandRunner->Calls().empty());
}

TEST_F(CdromSectionTest, TheVolumeOfDiskutilsDescription) {
    Korvel::Common::Platform::Host::XmlPropertyListStore store;
    CdromInfo sized;
    CdromSection::ApplyVolume(store.Parse(Description(PlistKey("TotalSize", "<real>4.7e9</real>"))), sized);
    ASSERT_EQ(sized.logicalDisk.size(), 1u);
    EXPECT_EQ(sized.logicalDisk.front().totalSpace, -1);
    EXPECT_EQ(sized.logicalDisk.front().mountPoint, "");

    for (const std::string& broken : {std::string(), std::string("not a plist"),
                                      ReadFixture("tools/diskutil/info-disk3-udf.plist").substr(0, 400)}) {
        CdromInfo info;
        CdromSection::ApplyVolume(store.Parse(broken), info);
        EXPECT_TRUE(info.logicalDisk.empty());
        EXPECT_TRUE(info.features.empty());
    }
}

TEST_F(CdromSectionTest, DeviceTypesBecomeFeatures) {
    const struct {
        const char* types;
        std::set<wxString> features;
    } cases[] = {
        {"CD-ROM,DVD-ROM", {"CD-ROM", "DVD-ROM"}},
        {"CD-ROM, DVD-ROM", {"CD-ROM", " DVD-ROM"}},
        {"CD-ROM,,", {"CD-ROM"}},
        {"CD-ROM,,DVD-ROM", {"CD-ROM", "", "DVD-ROM"}},
        {",,,", {""}},
        {",CD-ROM", {"", "CD-ROM"}},
        {"", {}},
        {"DVD-ROM,DVD-ROM", {"DVD-ROM"}},
    };
    for (const auto& entry : cases) EXPECT_EQ(CdromSection::Features(entry.types), entry.features) << entry.types;

    // Absent from the description: no feature.
    CdromInfo info;
    Korvel::Common::Platform::Host::XmlPropertyListStore store;
    CdromSection::ApplyVolume(store.Parse(Description(PlistKey("VolumeName", PlistString("X")))), info);
    EXPECT_EQ(info.logicalDisk.size(), 1u);
    EXPECT_TRUE(info.features.empty());
}

}  // namespace
