// The firmware and system-slot collectors: the SMBIOS table's BIOS information and slots (ROM
// sizes, release dates, the name tables, the security chip), the registry and tool road of a
// machine without a table, and a reader that is gone.

#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Modules/TABULO/CommonInventorySections/BiosSection.h"
#include "Modules/TABULO/CommonInventorySections/BoardSlotsSection.h"
#include "Modules/TABULO/Inventory/AlternativeBiosSection.h"
#include "Tests/Support/AppleSmBiosService.h"
#include "Tests/Support/TestCaseName.h"
#include "Tests/Tabulo/CollectorsTesting.h"

#include <cstdlib>
#include <optional>

namespace {

using namespace Korvel::Testing;
using Korvel::Common::SmBios;
using Korvel::Tabulo::AlternativeBiosSection;
using Korvel::Tabulo::AlternativeBoardSlotsSection;
using Korvel::Tabulo::BiosSection;
using Korvel::Tabulo::BoardSlotsSection;
using Korvel::Tabulo::SmBiosInfo;
using Korvel::Tabulo::SmbSystemSlotInfo;
using SmbiosBytes = SmbiosBuilder::Bytes;

// The formatted area of a BIOS information structure: vendor 1, version 2, date 3, the ROM size
// byte and, when given, the extended size word at 18h.
SmbiosBytes BiosArea(std::uint8_t romSize, std::optional<std::uint16_t> extended = std::nullopt,
                     std::uint8_t vendor = 1) {
    const std::uint8_t first = vendor == 0 ? 1 : 2;  // without a vendor string the others move up
    SmbiosBytes area = {
        vendor, first, 0x00, 0xe0, static_cast<std::uint8_t>(first + 1), romSize, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        1,      0,     0xff, 0xff};
    if (extended) {
        area.push_back(static_cast<std::uint8_t>(*extended & 0xff));
        area.push_back(static_cast<std::uint8_t>(*extended >> 8));
    }
    return area;
}

// A system-slot structure's formatted area: designation 1, type, width, usage, length, slot id.
SmbiosBytes SlotArea(std::uint8_t type, std::uint8_t usage) {
    return {1, type, 0x08, usage, 0x04, 0x01, 0x00, 0x00, 0x00};
}

class FirmwareSectionsTest : public CollectorTest {
protected:
    std::shared_ptr<SmBios> Table(const SmbiosBuilder& builder) {
        ServeAppleSmBios(root, builder);
        auto table = std::make_shared<SmBios>();
        EXPECT_TRUE(table->IsValid());
        return table;
    }
    SmBiosInfo Bios(const SmbiosBuilder& builder) {
        const auto table = Table(builder);
        SmBiosInfo bios;
        BiosSection(table).GetInfo(bios);
        return bios;
    }
    std::list<SmbSystemSlotInfo> Slots(const SmbiosBuilder& builder, const std::string& bridgeReport) {
        const auto table = Table(builder);
        root.commandRunner->Answer(BoardSlotsSection::BRIDGE_COMMAND, bridgeReport);
        std::list<SmbSystemSlotInfo> slots;
        BoardSlotsSection(table).GetInfo(slots);
        return slots;
    }
    static std::string BridgeReport(const std::string& items) {
        return R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><dict><key>_dataType</key><string>SPiBridgeDataType</string>
<key>_items</key><array>)" +
               items + "</array></dict></array></plist>";
    }
    static std::string ChipItem(const std::string& model) {
        return "<dict><key>ibridge_model_name</key><string>" + model + "</string></dict>";
    }
};

struct RomCase {
    std::string name;
    std::uint8_t major;
    std::uint8_t minor;
    std::uint8_t sizeByte;
    std::optional<std::uint16_t> extended;
    std::int32_t bytes;
};

class RomSizeTest : public FirmwareSectionsTest, public testing::WithParamInterface<RomCase> {};

TEST_P(RomSizeTest, TheSizeByteOrTheExtendedWordGivesTheBytes) {
    const RomCase& c = GetParam();
    SmbiosBuilder builder(c.major, c.minor);
    builder.Add(0, 0x0000, BiosArea(c.sizeByte, c.extended), {"Vendor", "1.0", "03/15/2019"});
    EXPECT_EQ(Bios(builder).romSize, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RomSizeTest,
                         testing::Values(RomCase{"v24_0F", 2, 4, 0x0f, std::nullopt, 1048576},
                                         RomCase{"v24_FF", 2, 4, 0xff, std::nullopt, 16777216},
                                         RomCase{"v32_7F", 3, 2, 0x7f, 0x0010, 8388608},
                                         RomCase{"v32_FF_16MB", 3, 2, 0xff, 0x0010, 16777216},
                                         RomCase{"v32_FF_1GB", 3, 2, 0xff, 0x4001, 1073741824},
                                         RomCase{"v32_FF_2GB_does_not_fit", 3, 2, 0xff, 0x4002, 0},
                                         RomCase{"v32_FF_reserved_unit", 3, 2, 0xff, 0x8001, 0},
                                         RomCase{"v32_FF_word_cut_off", 3, 2, 0xff, std::nullopt, 0}),
                         [](const testing::TestParamInfo<RomCase>& info) { return info.param.name; });

TEST_F(FirmwareSectionsTest, ReleaseDatesAreLocalMidnightInSummerAndWinter) {
    const ScopedTimeZone zone;  // EST5EDT: summer time from 10 March to 3 November 2019
    EXPECT_EQ(BiosSection::ReleaseDate("03/15/2019"), 1552622400);  // 04:00 UTC
    EXPECT_EQ(BiosSection::ReleaseDate("07/15/2019"), 1563163200);  // 04:00 UTC
    EXPECT_EQ(BiosSection::ReleaseDate("01/15/2019"), 1547528400);  // 05:00 UTC
    EXPECT_EQ(BiosSection::ReleaseDate("03/10/2019"), 1552194000);  // the change happens at 02:00
    EXPECT_EQ(BiosSection::ReleaseDate("03/15/19"), BiosSection::ReleaseDate("03/15/1919"));
    for (const char* other : {"2019-03-15", "", "13/01/2019", "03/15/2019 ", "3/15"})
        EXPECT_EQ(BiosSection::ReleaseDate(other), 0) << other;
}

TEST_F(FirmwareSectionsTest, TheFirstStructureWithAVendorFillsTheRecord) {
    const ScopedTimeZone zone;
    SmbiosBuilder builder(2, 7);
    builder.Add(0, 0x0000, BiosArea(0x0f, std::nullopt, 0), {"0.1", "2019-03-15"});  // no vendor
    builder.Add(0, 0x0001, BiosArea(0x1f), {"Example Firmware", "476.0.0.0.0", "03/15/2019"});
    builder.Add(0, 0x0002, BiosArea(0x3f), {"Later", "9.9", "01/01/2020"});
    const SmBiosInfo bios = Bios(builder);
    EXPECT_EQ(U8(bios.manufacturer), "Example Firmware");
    EXPECT_EQ(U8(bios.version), "476.0.0.0.0");
    EXPECT_EQ(bios.date, 1552622400);
    EXPECT_EQ(bios.romSize, 2097152);
}

TEST_F(FirmwareSectionsTest, AShortStructureLeavesTheFieldsItCannotHold) {
    SmbiosBuilder builder(2, 7);
    builder.Add(0, 0x0000, {1, 2}, {"Vendor", "1.0"});
    SmBiosInfo bios;
    bios.romSize = 77;
    bios.date = 5;
    const auto table = Table(builder);
    BiosSection(table).GetInfo(bios);
    EXPECT_EQ(U8(bios.manufacturer), "Vendor");
    EXPECT_EQ(bios.romSize, 77);
    EXPECT_EQ(bios.date, 0);
}

TEST_F(FirmwareSectionsTest, AReleasedReaderThrowsAndLeavesTheRecords) {
    std::weak_ptr<SmBios> gone;
    {
        SmbiosBuilder builder(2, 7);
        builder.Add(0, 0x0000, BiosArea(0x0f), {"Vendor", "1.0", "03/15/2019"});
        gone = Table(builder);
    }
    SmBiosInfo bios;
    bios.version = "kept";
    EXPECT_THROW(BiosSection(gone).GetInfo(bios), std::bad_weak_ptr);
    EXPECT_EQ(U8(bios.version), "kept");
    std::list<SmbSystemSlotInfo> slots(1);
    EXPECT_THROW(BoardSlotsSection(gone).GetInfo(slots), std::bad_weak_ptr);
    EXPECT_EQ(slots.size(), 1u);
}

TEST_F(FirmwareSectionsTest, SlotsGiveHandleDesignationTypeAndUsage) {
    SmbiosBuilder builder(2, 7);
    builder.Add(9, 0x0902, SlotArea(0xa6, 3), {"PCIe Slot 1"});
    builder.Add(9, 0x0903, SlotArea(0xb7, 5), {"Odd Slot"});
    builder.Add(9, 0x0904, {1}, {"Short"});
    std::list<SmbSystemSlotInfo> slots(1);
    const auto table = Table(builder);
    root.commandRunner->Answer(BoardSlotsSection::BRIDGE_COMMAND, "");
    BoardSlotsSection(table).GetInfo(slots);
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_EQ(Json(*std::next(slots.begin())),
              R"({"description":"Available","name":"PCIe Slot 1","slotId":2306,"type":"PCI Express x1"})");
    EXPECT_EQ(Json(*std::next(slots.begin(), 2)), R"({"description":"","name":"Odd Slot","slotId":2307,"type":""})");
    EXPECT_EQ(Json(slots.back()), R"({"description":"","name":"Short","slotId":2308,"type":""})");
    EXPECT_EQ(Levels(BoardSlotsSection::NO_CHIP), std::vector<std::string>{"WRN"});
}

TEST_F(FirmwareSectionsTest, TheTypeTableNamesEveryCodeOfTheStandard) {
    const std::map<int, std::string> named = {
        {0x01, "Other"},
        {0x02, "Unknown"},
        {0x03, "ISA"},
        {0x04, "MCA"},
        {0x05, "EISA"},
        {0x06, "PCI"},
        {0x07, "PC Card (PCMCIA)"},
        {0x08, "VL-VESA"},
        {0x09, "Proprietary"},
        {0x0a, "Processor Card Slot"},
        {0x0b, "Proprietary Memory Card Slot"},
        {0x0c, "I/O Riser Card Slot"},
        {0x0d, "NuBus"},
        {0x0e, "PCI - 66MHz Capable"},
        {0x0f, "AGP"},
        {0x10, "AGP 2X"},
        {0x11, "AGP 4X"},
        {0x12, "PCI-X"},
        {0x13, "AGP 8X"},
        {0xa0, "PC-98/C20"},
        {0xa1, "PC-98/C24"},
        {0xa2, "PC-98/E"},
        {0xa3, "PC-98/Local Bus"},
        {0xa4, "PC-98/Card"},
        {0xa5, "PCI Express"},
        {0xa6, "PCI Express x1"},
        {0xa7, "PCI Express x2"},
        {0xa8, "PCI Express x4"},
        {0xa9, "PCI Express x8"},
        {0xaa, "PCI Express x16"},
        {0xab, "PCI Express Gen 2"},
        {0xac, "PCI Express Gen 2 x1"},
        {0xad, "PCI Express Gen 2 x2"},
        {0xae, "PCI Express Gen 2 x4"},
        {0xaf, "PCI Express Gen 2 x8"},
        {0xb0, "PCI Express Gen 2 x16"},
        {0xb1, "PCI Express Gen 3"},
        {0xb2, "PCI Express Gen 3 x1"},
        {0xb3, "PCI Express Gen 3 x2"},
        {0xb4, "PCI Express Gen 3 x4"},
        {0xb5, "PCI Express Gen 3 x8"},
        {0xb6, "PCI Express Gen 3 x16"},
        {0xc0, "TPM Security Module"},
        {0xc1, "Apple T2 Security Chip"},
    };
    for (int code = 0; code < 256; ++code) {
        const auto found = named.find(code);
        EXPECT_EQ(BoardSlotsSection::Type(static_cast<std::uint8_t>(code)), found == named.end() ? "" : found->second)
            << code;
    }
    const std::vector<std::string> usages = {"", "Other", "Unknown", "Available", "In use", ""};
    for (std::size_t code = 0; code < usages.size(); ++code)
        EXPECT_EQ(BoardSlotsSection::CurrentUsage(static_cast<std::uint8_t>(code)), usages[code]);
    EXPECT_EQ(BoardSlotsSection::CurrentUsage(0xff), "");
}

TEST_F(FirmwareSectionsTest, TheSecurityChipTakesTheTpmDeviceHandle) {
    SmbiosBuilder withTpm(2, 7);
    withTpm.Add(9, 0x0902, SlotArea(0xa6, 3), {"PCIe Slot 1"});
    withTpm.Add(43, 0x002b, {0, 0, 0, 0});
    const auto slots = Slots(withTpm, BridgeReport(ChipItem("Apple T2 Security Chip")));
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(Json(slots.back()), R"({"description":"In use","name":"Apple T2 Security Chip","slotId":43,)"
                                  R"("type":"Apple T2 Security Chip"})");

    SmbiosBuilder withoutTpm(2, 7);
    withoutTpm.Add(0, 0, BiosArea(0x0f), {"Vendor", "1", "01/01/2020"});
    EXPECT_EQ(Slots(withoutTpm, BridgeReport(ChipItem("apple t2 chip"))).back().slotId, -1);
    EXPECT_EQ(Slots(withoutTpm, BridgeReport(ChipItem("Secure Enclave"))).back().slotId, 0);
}

TEST_F(FirmwareSectionsTest, ABridgeReportWithoutAModelAddsNothing) {
    SmbiosBuilder builder(2, 7);
    builder.Add(0, 0, BiosArea(0x0f), {"Vendor", "1", "01/01/2020"});
    EXPECT_TRUE(Slots(builder, BridgeReport("<dict><key>other</key><string>x</string></dict>")).empty());
    EXPECT_EQ(Levels(BoardSlotsSection::NO_CHIP), std::vector<std::string>{"WRN"});
    EXPECT_TRUE(Slots(builder, BridgeReport("")).empty());  // no items: no message
    EXPECT_EQ(Levels(BoardSlotsSection::NO_CHIP).size(), 1u);
    EXPECT_THROW(Slots(builder, "not a property list"), std::exception);
}

TEST_F(FirmwareSectionsTest, AlternativeSlotsLeaveTheList) {
    std::list<SmbSystemSlotInfo> slots(2);
    AlternativeBoardSlotsSection().GetInfo(slots);
    EXPECT_EQ(slots.size(), 2u);
    std::list<SmbSystemSlotInfo> none;
    AlternativeBoardSlotsSection().GetInfo(none);
    EXPECT_TRUE(none.empty());
}

// The platform-expert service of the registry road, with the properties given.
std::string PlatformExpertTree(const std::string& properties) {
    return R"({"name": "Root", "class": "IORegistryEntry", "children": [
        {"name": "J316sAP", "class": "IOPlatformExpertDevice", "properties": [)" +
           properties + "]}]}";
}

std::string FirmwareHex(const std::string& text) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : text) hex += {digits[byte >> 4], digits[byte & 15]};
    return hex;
}

std::string HardwareReportText(const std::vector<std::string>& versions) {
    std::string items;
    for (const auto& version : versions)
        items += "<dict><key>boot_rom_version</key><string>" + version + "</string></dict>";
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><dict><key>_dataType</key><string>SPHardwareDataType</string>
<key>_items</key><array>)" +
           items + "</array></dict></array></plist>";
}

class AlternativeBiosTest : public CollectorTest {
protected:
    void Serve(const std::string& properties) {
        const auto file = root.Root() / "platform.json";
        WriteFile(file, PlatformExpertTree(properties));
        root.registry->Load(file);
    }
    SmBiosInfo Collect() {
        SmBiosInfo bios;
        AlternativeBiosSection().GetInfo(bios);
        return bios;
    }
};

TEST_F(AlternativeBiosTest, TimeStampManufacturerAndTheLaterBootRomVersion) {
    Serve(R"(["time-stamp", {"data": ")" + FirmwareHex(std::string("Tue Mar 15 10:20:30 PDT 2022 ") + '\0') +
          R"("}], ["manufacturer", {"data": ")" + FirmwareHex("Example Inc.") + R"("}])");
    root.commandRunner->Answer(AlternativeBiosSection::HARDWARE_COMMAND,
                               HardwareReportText({"10151.1.1", "10151.81.1"}));
    const ScopedTimeZone zone;
    const SmBiosInfo bios = Collect();
    EXPECT_EQ(U8(bios.manufacturer), "Example Inc.");
    EXPECT_EQ(U8(bios.version), "10151.81.1");
    EXPECT_EQ(bios.date, 1647357630);  // 10:20:30 taken as EST, daylight saving off
    EXPECT_EQ(bios.romSize, 0);
    EXPECT_EQ(AlternativeBiosSection::TimeStamp("Tue Mar 15 10:20:30 PST 2022 "), 0);
    EXPECT_TRUE(root.registry->Outstanding().empty());
}

TEST_F(AlternativeBiosTest, WithoutABootRomVersionTheDeviceTreeFirmwareVersionServes) {
    Serve("");
    root.commandRunner->Answer(AlternativeBiosSection::HARDWARE_COMMAND, HardwareReportText({}));
    // "iBoot-7429.61.2" between non-printable bytes, as the device tree stores it.
    root.commandRunner->Answer(AlternativeBiosSection::DEVICE_TREE_COMMAND,
                               R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>IORegistryEntryChildren</key><array><dict>
<key>name</key><string>chosen</string><key>system-firmware-version</key><data>AWlCb290LTc0MjkuNjEuMgA=</data>
</dict></array></dict></plist>)");
    SmBiosInfo bios = Collect();
    EXPECT_EQ(U8(bios.version), "7429.61.2");
    EXPECT_EQ(bios.date, 0);
}

TEST_F(AlternativeBiosTest, NoPlatformServiceRunsNoTool) {
    SmBiosInfo bios;
    bios.version = "kept";
    AlternativeBiosSection().GetInfo(bios);
    EXPECT_EQ(U8(bios.version), "kept");
    EXPECT_EQ(Levels("No \"IOPlatformExpertDevice\" IOService in IORegistry "), std::vector<std::string>{"ERR"});
    EXPECT_TRUE(root.commandRunner->Calls().empty());
}

TEST_F(AlternativeBiosTest, EmptyToolOutputGivesNoVersionAndMalformedOutputThrows) {
    Serve("");
    root.commandRunner->Answer(AlternativeBiosSection::HARDWARE_COMMAND, "");
    root.commandRunner->Answer(AlternativeBiosSection::DEVICE_TREE_COMMAND, "\n");
    EXPECT_EQ(U8(Collect().version), "");
    root.commandRunner->Answer(AlternativeBiosSection::HARDWARE_COMMAND, "<plist><array>");
    EXPECT_THROW(Collect(), std::exception);
}

}  // namespace
