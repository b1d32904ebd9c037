#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/Platform/Host/HostCommandRunner.h"
#include "CORE/IdentificationSystem/HardwareHash/HardwareHasher.h"
#include "CORE/IdentificationSystem/HardwareHash/HwHashCalculator.h"
#include "CORE/IdentificationSystem/HardwareHash/UuidLoader.h"
#include "CORE/IdentificationSystem/Private/SerialLoaderMac.h"
#include "Tests/Support/AppleSmBiosService.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Korvel::Testing;
using Korvel::Common::SmBios;
using Korvel::CORE::SerialLoaderMac;
using Korvel::CORE::HardwareHash::HardwareHasher;
using Korvel::CORE::HardwareHash::HwHashCalculator;
using Korvel::CORE::HardwareHash::UuidLoader;
using Bytes = SmbiosBuilder::Bytes;

/// Formatted bytes (after the 4-byte header) of `size` bytes whose byte at structure offset
/// `offset` names string `index`.
Bytes Formatted(std::size_t size, std::size_t offset, std::uint8_t index) {
    Bytes bytes(size, 0);
    if (offset >= 4 && offset - 4 < size) bytes[offset - 4] = index;
    return bytes;
}

/// A structure of a serial-bearing type with its serial as string 1; "" gives string number 0.
void AddSerial(SmbiosBuilder& builder, std::uint8_t type, std::uint16_t handle, const std::string& serial,
               std::size_t size = 0) {
    const std::size_t offset = type == 4 ? 0x20 : 0x07;
    if (size == 0) size = type == 4 ? 0x24 : (type == 1 ? 0x17 : 0x0B);
    builder.Add(type, handle, Formatted(size, offset, serial.empty() ? 0 : 1),
                serial.empty() ? std::vector<std::string>{} : std::vector<std::string>{serial});
}

/// A system structure (type 1) of `size` formatted bytes with the 16 UUID bytes counting up from
/// `first`, and `serial` as its serial when given.
void AddSystemWithUuid(SmbiosBuilder& builder, std::uint8_t first, const std::string& serial = "",
                       std::size_t size = 0x17) {
    Bytes bytes = Formatted(size, 0x07, serial.empty() ? 0 : 1);
    for (std::size_t i = 0; i < 16 && 4 + i < size; ++i) bytes[4 + i] = static_cast<std::uint8_t>(first + i);
    builder.Add(1, 0x0100, bytes, serial.empty() ? std::vector<std::string>{} : std::vector<std::string>{serial});
}

std::shared_ptr<SmBios> Served(TestRoot& root, const SmbiosBuilder& builder) {
    ServeAppleSmBios(root, builder);
    auto smbios = std::make_shared<SmBios>();
    EXPECT_TRUE(smbios->IsValid());
    return smbios;
}

/// MD5 of `input` by the openssl tool, as an outside check of the digest.
std::string OpensslMd5(const std::string& input) {
    Korvel::Common::Platform::Host::HostCommandRunner runner;
    const auto result = runner.Run({"openssl", {"dgst", "-md5"}, std::nullopt, input}, std::chrono::seconds(30));
    const auto equals = result.output.rfind("= ");
    return equals == std::string::npos ? result.output : result.output.substr(equals + 2, 32);
}

class HardwareHashTest : public testing::Test {
protected:
    void SetUp() override { LogAtLevel(7); }
    TestRoot root;
};

TEST_F(HardwareHashTest, SmBiosSerialsGiveTheHash) {
    /// One structure of a case: its type, serial, formatted size (0: the type's usual) and, for a
    /// system structure, the first of its UUID bytes.
    struct Part {
        std::uint8_t type;
        std::string serial;
        std::size_t size = 0;
        std::optional<std::uint8_t> uuid = std::nullopt;
    };
    const std::vector<Part> c1s1b1{{3, "C1"}, {1, "S1"}, {2, "B1"}};
    const auto with = [&](std::vector<Part> more) {
        more.insert(more.begin(), c1s1b1.begin(), c1s1b1.end());
        return more;
    };
    const struct {
        const char* name;
        std::uint8_t minor;
        std::vector<Part> parts;
        const char* hash;
    } cases[] = {
        {"C1, S1, B1, P1", 7, with({{4, "P1"}}), "5d6ee17d3edc8ddb5781bb36d759b4e8"},
        {"the same in another table order, with a UUID",
         7,
         {{4, "P1"}, {2, "B1"}, {1, "S1", 0, 0x80}, {3, "C1"}},
         "5d6ee17d3edc8ddb5781bb36d759b4e8"},
        {"another UUID", 7, {{3, "C1"}, {1, "S1", 0, 0x10}, {2, "B1"}, {4, "P1"}}, "5d6ee17d3edc8ddb5781bb36d759b4e8"},
        {"SMBIOS 2.2 does not read the processor", 2, with({{4, "P1"}}), "04841b42e573f874f400c51440ccd9a5"},
        {"two processors A then B", 7, with({{4, "A"}, {4, "B"}}), "9d4fef7cb7d1d57d12de5ffa20ad3711"},
        // Length 0x20: the serial's byte at 0x20 lies just past the formatted area, where the string
        // set begins with the byte 1; read there, it would name "P1".
        {"a processor too short to hold its serial field", 7, with({{4, "\x01P1", 0x1C}}),
         "04841b42e573f874f400c51440ccd9a5"},
        {"all four empty or blank-only",
         7,
         {{3, "   "}, {1, ""}, {2, "\x01\x02\t"}, {4, " \x1f "}},
         "d41d8cd98f00b204e9800998ecf8427e"},
        {"no serial-bearing structure at all", 7, {{0, "BIOS", 0x14}}, "d41d8cd98f00b204e9800998ecf8427e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmbiosBuilder builder(2, c.minor);
        std::uint16_t handle = 0x10;
        for (const auto& part : c.parts) {
            if (part.uuid)
                AddSystemWithUuid(builder, *part.uuid, part.serial);
            else
                AddSerial(builder, part.type, handle, part.serial, part.size);
            ++handle;
        }
        EXPECT_EQ(HardwareHasher::ComputeHwHash(Served(root, builder)), c.hash);
    }
    EXPECT_EQ(OpensslMd5("C1S1B1P1"), "5d6ee17d3edc8ddb5781bb36d759b4e8");
    EXPECT_TRUE(FindLogLines(root.LogFile(), "Using alternative method").empty());
    EXPECT_TRUE(root.commandRunner->Calls().empty());
}

TEST_F(HardwareHashTest, SerialsOfOneTypeAreJoinedInTableOrder) {
    SmbiosBuilder builder;
    AddSerial(builder, 4, 4, "A");
    AddSerial(builder, 3, 3, " C1 ");
    AddSerial(builder, 4, 5, "B");
    AddSerial(builder, 4, 6, "");
    AddSerial(builder, 4, 7, "C");
    const auto smbios = Served(root, builder);
    EXPECT_EQ(HardwareHasher::LoadSmBiosSerial<SmBios::_PROCESSOR>(4, *smbios), "ABC");
    EXPECT_EQ(HardwareHasher::LoadSmBiosSerial<SmBios::_CHASSIS>(3, *smbios), "C1");
    EXPECT_EQ(HardwareHasher::LoadSmBiosSerial<SmBios::_SYSTEM>(1, *smbios), "");
}

TEST_F(HardwareHashTest, DigestIsLowerCaseMd5OfTheFourSerialsInOrder) {
    EXPECT_EQ(HwHashCalculator("C1", "S1", "B1", "P1")(), "5d6ee17d3edc8ddb5781bb36d759b4e8");
    // Order matters: the same texts as another serial give another hash.
    EXPECT_NE(HwHashCalculator("S1", "C1", "B1", "P1")(), "5d6ee17d3edc8ddb5781bb36d759b4e8");
    EXPECT_EQ(HwHashCalculator("", "", "", "")(), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(HwHashCalculator("C02ABC123", "C02ABC123", "C02XYZ0001", "Apple M1 Pro AB")(),
              OpensslMd5("C02ABC123C02ABC123C02XYZ0001Apple M1 Pro AB"));
}

TEST_F(HardwareHashTest, UuidText) {
    const struct {
        const char* name;
        std::uint8_t minor;
        std::size_t size;
        bool withSystem;
        const char* uuid;
    } cases[] = {
        {"bytes 00 to 0F on 2.7", 7, 0x17, true, "03020100-0504-0706-0809-0A0B0C0D0E0F"},
        {"2.1 is the first version read", 1, 0x17, true, "03020100-0504-0706-0809-0A0B0C0D0E0F"},
        {"2.0 gives nothing", 0, 0x17, true, ""},
        {"no system structure", 7, 0x17, false, ""},
        {"a system structure too short for the UUID", 7, 0x13, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmbiosBuilder builder(2, c.minor);
        if (c.withSystem) AddSystemWithUuid(builder, 0x00, "", c.size);
        AddSerial(builder, 3, 3, "C1");
        EXPECT_EQ(UuidLoader(std::make_shared<SmBios>(builder.Base64())).GetUUID(), c.uuid);
    }
    SmbiosBuilder high;
    AddSystemWithUuid(high, 0xF0);
    EXPECT_EQ(UuidLoader(std::make_shared<SmBios>(high.Base64())).GetUUID(), "F3F2F1F0-F5F4-F7F6-F8F9-FAFBFCFDFEFF");
    EXPECT_EQ(UuidLoader(nullptr).GetUUID(), "");
}

/// The macOS tools answered from fixtures and the registry's platform-expert entry.
class AlternativeRoadTest : public HardwareHashTest {
protected:
    void SetUp() override {
        HardwareHashTest::SetUp();
        root.registry->Load(FixturePath("ioreg/platform_expert.json"));
        root.commandRunner->AnswerWithFixture(SerialLoaderMac::SERIAL_COMMAND,
                                              "tools/system_profiler/SPHardwareDataType-serial.txt");
        root.commandRunner->AnswerWithFixture(SerialLoaderMac::CHIP_COMMAND,
                                              "tools/system_profiler/SPHardwareDataType-chip.txt");
        root.commandRunner->AnswerWithFixture(SerialLoaderMac::DEVICE_TREE_COMMAND, "tools/ioreg/IODeviceTree.xml");
    }
};

TEST_F(AlternativeRoadTest, WithoutATableTheToolsAndTheRegistryGiveTheHash) {
    const auto smbios = std::make_shared<SmBios>();
    ASSERT_FALSE(smbios->IsValid());
    EXPECT_EQ(HardwareHasher::ComputeHwHash(smbios), "83f8f469117f7ad1f0b6562439398fd9");
    EXPECT_EQ(root.commandRunner->Calls(),
              (std::vector<std::string>{R"(system_profiler SPHardwareDataType | grep -E -i "Chip|Processor\sName")",
                                        "ioreg -a  -l -p IODeviceTree -c IORegistryEntry",
                                        R"(system_profiler SPHardwareDataType | grep -E -i "Serial\sNumber")",
                                        R"(system_profiler SPHardwareDataType | grep -E -i "Serial\sNumber")"}));
    EXPECT_EQ(FindLogLines(root.LogFile(), "There is not BIOS information. Using alternative method").at(0).level,
              "INF");
    EXPECT_EQ(HardwareHasher::ComputeHwHash(nullptr), "83f8f469117f7ad1f0b6562439398fd9");
    for (const auto& [object, holds] : root.registry->Outstanding()) EXPECT_EQ(holds, 0) << object;
    EXPECT_TRUE(root.registry->Problems().empty());
}

TEST_F(AlternativeRoadTest, SerialSources) {
    SerialLoaderMac loader;
    EXPECT_EQ(loader.GetSystemSerial(), "C02ABC123");
    EXPECT_EQ(loader.GetChassisSerial(), "C02ABC123");
    EXPECT_EQ(loader.GetBaseBoardSerial(), "C02XYZ0001");
    EXPECT_EQ(loader.GetProcessorSerial(), "Apple M1 Pro AB");

    // No platform-expert entry: an empty serial and a line on standard output, not in the log.
    root.registry->Load(FixturePath("ioreg/sata_no_ahci.json"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(loader.GetBaseBoardSerial(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No \"IOPlatformExpertDevice\" IOService in IORegistry\n");

    // An entry without the property.
    WriteFile(root.Root() / "expert.json",
              R"({"name": "Root", "class": "IORegistryEntry", "children": [
                   {"name": "J316sAP", "class": "IOPlatformExpertDevice", "properties": [["model", "x"]]}]})");
    root.registry->Load(root.Root() / "expert.json");
    EXPECT_EQ(loader.GetBaseBoardSerial(), "");
    for (const auto& [object, holds] : root.registry->Outstanding()) EXPECT_EQ(holds, 0) << object;
}

TEST_F(AlternativeRoadTest, ToolAnswersAreSplitAtRunsOfColons) {
    const struct {
        const char* output;
        const char* value;
    } cases[] = {
        {"      Serial Number (system): C02ABC123", "C02ABC123"},
        {"      Serial Number (system): C02ABC123\n", "C02ABC123"},
        {"Serial Number C02ABC123", ""},
        {"", ""},
        {"label:", ""},
        {"label:   ", ""},
        {":value", "value"},
        {"a::b:c", "b"},
        {"label :: \t value \t", "value"},
        {"      Serial Number (system): A1\n      Serial Number (processor tray): B2",
         "A1\n      Serial Number (processor tray)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SerialLoaderMac::ValueOfAnswer(c.output), c.value) << '"' << c.output << '"';
        root.commandRunner->Answer("answer", c.output);
        EXPECT_EQ(SerialLoaderMac::ProcessComand("answer"), c.value) << '"' << c.output << '"';
    }
}

/// The device-tree fixture with a second "unique-chip-id" (ZZZZ) in a later, shallower entry.
std::string SecondChipIdAppended() {
    const std::string tree = ReadFixture("tools/ioreg/IODeviceTree.xml");
    return tree.substr(0, tree.rfind("</array>")) +
           "<dict><key>unique-chip-id</key><data>WlpaWg==</data></dict></array></dict></plist>";
}

TEST_F(AlternativeRoadTest, ADeviceTreeThatDoesNotGiveAChipIdLeavesTheNameAndABlank) {
    const struct {
        const char* name;
        std::string output;
        const char* serial;
    } cases[] = {
        {"no output", "", "Apple M1 Pro "},
        {"not XML", "ioreg: command not found", "Apple M1 Pro "},
        {"XML without plist", "<dict><key>unique-chip-id</key><data>AUFC/w==</data></dict>", "Apple M1 Pro "},
        {"plist without the key", "<plist><dict><key>other</key><data>AUFC/w==</data></dict></plist>", "Apple M1 Pro "},
        {"an unknown element", "<plist><dict><key>a</key><foo/></dict><bar/></plist>", "Apple M1 Pro "},
        {"invalid Base64", "<plist><dict><key>unique-chip-id</key><data>!!!!</data></dict></plist>", "Apple M1 Pro "},
        {"a cut document", "<plist><dict><key>unique-chip-id</key><data>AUFC", "Apple M1 Pro "},
        {"the key at the top", "<plist><dict><key>unique-chip-id</key><data>AUFC/w==</data></dict></plist>",
         "Apple M1 Pro AB"},
        {"the first of two, depth first", SecondChipIdAppended(), "Apple M1 Pro AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root.commandRunner->Answer(SerialLoaderMac::DEVICE_TREE_COMMAND, c.output);
        EXPECT_EQ(SerialLoaderMac().GetProcessorSerial(), c.serial);
    }
    root.commandRunner->Answer(SerialLoaderMac::DEVICE_TREE_COMMAND, "not a property list");
    EXPECT_EQ(HardwareHasher::ComputeHwHash(std::make_shared<SmBios>()), "70c64876a4528359559586373810530e");
}

TEST_F(AlternativeRoadTest, FixturesAreWellFormedForXmllint) {
    root.UseHostCommandRunner();
    Korvel::Common::Platform::Host::HostCommandRunner runner;
    const auto which = runner.RunShell("command -v xmllint", std::chrono::seconds(10));
    if (which.status != 0) GTEST_SKIP() << "xmllint is not installed";
    const auto result = runner.Run(
        {"xmllint", {"--noout", FixturePath("tools/ioreg/IODeviceTree.xml").string()}, std::nullopt, std::nullopt},
        std::chrono::seconds(30));
    EXPECT_EQ(result.status, 0) << result.output;
}

TEST_F(HardwareHashTest, ThisHostWithoutATableOrTheToolsGivesTheHashOfOneBlank) {
    Korvel::Common::Platform::Host::HostCommandRunner runner;
    const auto tools =
        runner.RunShell("command -v system_profiler || command -v ioreg || test -e /dev/mem", std::chrono::seconds(10));
    if (tools.status == 0) GTEST_SKIP() << "this host has an SMBIOS source or the tools: " << tools.output;
    root.UseHostCommandRunner();
    const auto smbios = std::make_shared<SmBios>();
    ASSERT_FALSE(smbios->IsValid());
    EXPECT_EQ(SerialLoaderMac().GetProcessorSerial(), " ");
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(HardwareHasher::ComputeHwHash(smbios), "7215ee9c7d9dc229d2921a40e899ec5f");
}

}  // namespace
