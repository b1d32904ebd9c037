#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/IdentificationSystem/SmBios/SmBiosUnix.h"
#include "Base/Common/Util/Logger.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/SmbiosBuilder.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

namespace {

using Korvel::Common::SmBios;
using Korvel::Common::SmBiosUnix;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::SmbiosBuilder;
using Bytes = SmbiosBuilder::Bytes;

constexpr std::uint64_t ANCHOR = 0xF0000;
constexpr std::uint32_t TABLE = 0x7000;
constexpr const char* TABLE_AT = "dmidecode | grep 'Table at'";

class FirmwareMemoryTest : public testing::Test {
protected:
    void SetUp() override {
        Korvel::Common::Logger::GetInstance()->SetLogNameAndLevel();
        Korvel::Testing::WriteFile(root.Root() / "dev" / "mem", "");
    }

    void PlaceTable(const SmbiosBuilder& builder, std::uint64_t anchor = ANCHOR) {
        root.physicalMemory->Place(anchor, builder.EntryPoint(TABLE));
        root.physicalMemory->Place(TABLE, builder.Table());
    }

    void UseEfi(const std::string& tableAt) {
        Korvel::Testing::WriteFile(root.Root() / "sys" / "firmware" / "efi" / "systab", "");
        root.commandRunner->Answer(TABLE_AT, tableAt);
    }

    bool Logged(const std::string& text) { return !FindLogLines(root.LogFile(), text).empty(); }

    Korvel::Testing::TestRoot root;
};

TEST_F(FirmwareMemoryTest, LegacyScanFindsTheEntryPointAndReadsTheTable) {
    const SmbiosBuilder typical = SmbiosBuilder::Typical();
    PlaceTable(typical);
    const SmBios smbios;
    ASSERT_TRUE(smbios.IsValid());
    EXPECT_EQ(smbios.Buffer(), typical.Buffer());
    EXPECT_EQ(smbios.Version(), 519u);
    EXPECT_EQ(smbios.Base64(), typical.Base64());
    EXPECT_TRUE(Logged("/dev/mem found, about to get data from firmware table"));
    EXPECT_TRUE(Logged("Retrieved version 2.7"));
    EXPECT_TRUE(Logged("SMBIOS buffer size : " + std::to_string(typical.Buffer().size()) + " bytes"));
    EXPECT_EQ(root.physicalMemory->OpenCount(), 0);
    EXPECT_TRUE(root.commandRunner->Calls().empty());
}

TEST_F(FirmwareMemoryTest, ALaterAnchorReplacesTheFirstAndBadChecksumsAreSkipped) {
    SmbiosBuilder first(2, 4);
    first.Add(1, 1, Bytes(23, 0), {"first"});
    SmbiosBuilder second(2, 8);
    second.Add(1, 1, Bytes(23, 0), {"second"});
    PlaceTable(first, 0xE1000);
    Bytes corrupt = second.EntryPoint(TABLE + 0x1000);
    corrupt[0x18] ^= 0xFF;  // the DMI checksum no longer holds
    root.physicalMemory->Place(0xE8000, corrupt);
    root.physicalMemory->Place(0xF8000, second.EntryPoint(TABLE + 0x1000));
    root.physicalMemory->Place(TABLE + 0x1000, second.Table());

    SmBiosUnix reader;
    const auto buffer = reader.GetSystemFirmwareTable();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(*buffer, second.Buffer());
    EXPECT_EQ(reader.GetMajorVersion(), 2);
    EXPECT_EQ(reader.GetMinorVersion(), 8);
}

TEST_F(FirmwareMemoryTest, ZeroRevisionKeepsTheAnchorVersionsAndZeroLengthEndsTheRead) {
    SmbiosBuilder builder(3, 2);
    builder.Add(1, 1, Bytes(23, 0));
    Bytes eps = builder.EntryPoint(TABLE);
    eps[0x1E] = 0;
    eps[0x15] = static_cast<std::uint8_t>(eps[0x15] + builder.EntryPoint(TABLE)[0x1E]);
    root.physicalMemory->Place(ANCHOR, eps);
    root.physicalMemory->Place(TABLE, builder.Table());
    SmBiosUnix reader;
    const auto buffer = reader.GetSystemFirmwareTable();
    ASSERT_TRUE(buffer);
    EXPECT_EQ((*buffer)[1], 3);
    EXPECT_EQ((*buffer)[2], 2);
    EXPECT_EQ((*buffer)[3], 0);

    SmbiosBuilder empty;
    root.physicalMemory->Place(ANCHOR, empty.EntryPoint(TABLE, 0));
    EXPECT_FALSE(SmBiosUnix().GetSystemFirmwareTable());
    EXPECT_TRUE(Logged("Returning due to wrong len"));
}

TEST_F(FirmwareMemoryTest, DeviceThatCannotBeOpenedGivesNoTable) {
    root.physicalMemory->refuseOpen = true;
    const SmBios smbios;
    EXPECT_FALSE(smbios.IsValid());
    EXPECT_TRUE(Logged("Opening /dev/mem with result -1"));
    EXPECT_EQ(FindLogLines(root.LogFile(), "Can't retrieve SMBIOS data")[0].level, "ERR");
}

TEST_F(FirmwareMemoryTest, EfiStartsAtDmidecodesAddressAndStopsAtTheFirstTable) {
    UseEfi("\tTable at 0x000F0000.");
    const SmbiosBuilder typical = SmbiosBuilder::Typical();
    PlaceTable(typical);
    const SmBios smbios;
    ASSERT_TRUE(smbios.IsValid());
    EXPECT_EQ(smbios.Buffer(), typical.Buffer());
    EXPECT_TRUE(Logged("Returning due to EFI system"));
    EXPECT_EQ(root.commandRunner->Calls(), std::vector<std::string>{TABLE_AT});
}

TEST_F(FirmwareMemoryTest, EitherPublishedEfiSystemTableMeansEfi) {
    root.commandRunner->Answer(TABLE_AT, "no table here");
    std::size_t asked = 0;
    for (const char* table : {"sys/firmware/efi/systab", "proc/efi/systab", ""}) {
        const auto file = root.Root() / table;
        if (*table) Korvel::Testing::WriteFile(file, "");
        SmBiosUnix().GetSystemFirmwareTable();
        if (*table) {
            ++asked;
            std::filesystem::remove(file);
        }
        EXPECT_EQ(root.commandRunner->Calls().size(), asked) << table;
    }
}

TEST_F(FirmwareMemoryTest, EfiScanIsBounded) {
    UseEfi("Table at 0x80000000");
    root.physicalMemory->limit = 1ULL << 40;
    EXPECT_FALSE(SmBiosUnix().GetSystemFirmwareTable());
    EXPECT_EQ(root.physicalMemory->ReadCount(), SmBiosUnix::EFI_SCAN_LENGTH / 16);
}

TEST_F(FirmwareMemoryTest, EfiWithoutAUsableAddressGivesNothing) {
    UseEfi("no table here");
    EXPECT_FALSE(SmBiosUnix().GetSystemFirmwareTable());
    EXPECT_TRUE(Logged("dmidecode does not return hexadecimalvalue on Table at. Response: no table here"));
    root.commandRunner->Answer(TABLE_AT, "Table at 0xZZ");
    EXPECT_FALSE(SmBiosUnix().GetSystemFirmwareTable());
    EXPECT_TRUE(Logged("Unable to convert hex value from dmidecode. Response: Table at 0xZZ"));
    EXPECT_EQ(root.physicalMemory->ReadCount(), 0u);
    EXPECT_EQ(root.physicalMemory->OpenCount(), 0);
}

TEST(TableAddressTest, HexadecimalIsReadStrictly) {
    const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> cases{
        {"\tTable at 0x000F0000.", 0xF0000},
        {"Table at 0xabcDEFg", 0xABCDEF},
        {"0x7fffffffffffffff", 0x7FFFFFFFFFFFFFFF},
        {"0xFFFFFFFFFFFFFFFF1", std::nullopt},
        {"Table at 0x", std::nullopt},
        {"Table at 0x.", std::nullopt},
        {"Table at 1234", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(SmBiosUnix::ParseTableAddress(text), expected) << text;
}

TEST(ChecksumTest, SumsModulo256) {
    const unsigned char bytes[] = {0x10, 0xF0, 0x05};
    EXPECT_TRUE(Korvel::Common::checksum(bytes, 2));
    EXPECT_FALSE(Korvel::Common::checksum(bytes, 3));
    EXPECT_EQ(Korvel::Common::checksum8(bytes, 3), 0x05);
}

}  // namespace
