#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Base/Common/Security/Base64.h"
#include "Base/Common/Util/Logger.h"
#include "Tests/Support/AppleSmBiosService.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/SmbiosBuilder.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

namespace {

using Korvel::Common::SmBios;
using Korvel::Testing::SmbiosBuilder;
using Bytes = SmbiosBuilder::Bytes;

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::list<SmBios::CStruct*> OfType(const SmBios& smbios, unsigned char type) {
    std::list<SmBios::CStruct*> out{nullptr};
    smbios.GetStructData(type, out);
    return out;
}

class SmBiosTest : public testing::Test {
protected:
    void SetUp() override { Korvel::Common::Logger::GetInstance()->SetLogNameAndLevel(); }

    /// Serves an "AppleSMBIOS" service with the given properties from the fake registry.
    void ServeRegistry(const std::optional<Bytes>& entryPoint, const std::optional<Bytes>& table) {
        Korvel::Testing::ServeAppleSmBios(root, entryPoint, table);
    }

    Korvel::Testing::TestRoot root;
};

TEST_F(SmBiosTest, RegistryServiceGivesTheTable) {
    const SmbiosBuilder typical = SmbiosBuilder::Typical();
    ServeRegistry(typical.EntryPoint(), typical.Table());
    const SmBios smbios;
    ASSERT_TRUE(smbios.IsValid());
    EXPECT_EQ(smbios.Buffer().size(), 16 + typical.Table().size());
    EXPECT_EQ(smbios.Version(), 519u);
    EXPECT_EQ(smbios.Base64(), typical.Base64());
    const auto memory = OfType(smbios, 17);
    ASSERT_EQ(memory.size(), 2u);
    EXPECT_EQ(memory.front()->GetString(1), "DIMM0");
    EXPECT_EQ(memory.back()->GetString(1), "DIMM1");
    EXPECT_TRUE(root.registry->Outstanding().empty() ||
                std::all_of(root.registry->Outstanding().begin(), root.registry->Outstanding().end(),
                            [](const auto& entry) { return entry.second == 0; }));
    EXPECT_TRUE(root.registry->Problems().empty());
}

TEST_F(SmBiosTest, RegistryPropertiesThatDoNotFitGiveNoTableOrAShortOne) {
    const SmbiosBuilder typical = SmbiosBuilder::Typical();
    const Bytes eps = typical.EntryPoint();
    ServeRegistry(Bytes(eps.begin(), eps.begin() + 30), typical.Table());
    EXPECT_FALSE(SmBios().IsValid());
    ServeRegistry(eps, std::nullopt);
    EXPECT_FALSE(SmBios().IsValid());
    ServeRegistry(std::nullopt, typical.Table());
    EXPECT_FALSE(SmBios().IsValid());

    const Bytes table = typical.Table();
    ServeRegistry(eps, Bytes(table.begin(), table.begin() + 140));
    const SmBios shortTable;
    ASSERT_TRUE(shortTable.IsValid());
    EXPECT_EQ(shortTable.Buffer().size(), 156u);
    EXPECT_EQ(OfType(shortTable, 1).size(), 1u);
    EXPECT_TRUE(OfType(shortTable, 17).empty());
}

TEST_F(SmBiosTest, EntryPointAndTableGiveTheBufferAndTheIndexes) {
    const SmbiosBuilder typical = SmbiosBuilder::Typical();
    const Bytes table = typical.Table();
    const Bytes buffer = SmBios::BuildBuffer(typical.EntryPoint(), table);
    ASSERT_EQ(buffer.size(), 16 + table.size());
    EXPECT_EQ(buffer, typical.Buffer());

    const SmBios smbios(Base64Encode(Text(buffer)));
    EXPECT_EQ(smbios.Version(), 519u);
    EXPECT_EQ(smbios.MajorVersion(), 2);
    EXPECT_EQ(smbios.MinorVersion(), 7);
    EXPECT_FALSE(smbios.IsValid());

    const auto memory = OfType(smbios, 17);
    ASSERT_EQ(memory.size(), 2u);
    // The header of a structure sits at any byte offset: its 16-bit handle is read by value.
    const std::uint16_t handle = memory.front()->Header()->handle;
    EXPECT_EQ(handle, 0x0011);
    EXPECT_EQ(memory.front()->GetString(1), "DIMM0");
    EXPECT_EQ(memory.back()->GetString(1), "DIMM1");
    EXPECT_EQ(OfType(smbios, 127).size(), 1u);
    EXPECT_TRUE(OfType(smbios, 4).empty());
    EXPECT_EQ(smbios.GetStructData(0x0012u), memory.back());
    EXPECT_EQ(smbios.GetStructData(0x4242u), nullptr);

    const auto* system = reinterpret_cast<const SmBios::_SYSTEM*>(OfType(smbios, 1).front()->Header());
    EXPECT_EQ(OfType(smbios, 1).front()->GetString(system->productName), "Model X");
    EXPECT_EQ(system->uuid[0], 0x10);
}

TEST_F(SmBiosTest, StringsAreCleanedAndCounted) {
    const SmBios smbios(SmbiosBuilder::Typical().Base64());
    const SmBios::CStruct* system = OfType(smbios, 1).front();
    EXPECT_EQ(system->CountStrings(), 6u);
    EXPECT_EQ(system->GetString(0), "");
    EXPECT_EQ(system->GetString(7), "");
    EXPECT_EQ(system->GetString(2), "Model X");
    EXPECT_EQ(system->GetString(4), "SER 123");

    SmbiosBuilder builder;
    builder.Add(11, 1, {},
                {" A\tB ",
                 "\x7f"
                 "x",
                 "\x01\x02", std::string("\xe9t\xe9")});
    const SmBios other(builder.Base64());
    const SmBios::CStruct* oem = OfType(other, 11).front();
    EXPECT_EQ(oem->GetString(1), "A B");
    EXPECT_EQ(oem->GetString(2),
              "\x7f"
              "x");
    EXPECT_EQ(oem->GetString(3), "");
    EXPECT_EQ(oem->GetString(4), "t");
}

TEST_F(SmBiosTest, ALaterHandleReplacesTheEarlierOneInTheHandleIndexOnly) {
    SmbiosBuilder builder;
    builder.Add(17, 0x0011, Bytes(4, 0), {"first"}).Add(17, 0x0012, Bytes(4, 0), {"second"});
    builder.Add(17, 0x0011, Bytes(4, 0), {"third"}).Add(127, 0xFFFE, {});
    const SmBios smbios(builder.Base64());
    const auto memory = OfType(smbios, 17);
    ASSERT_EQ(memory.size(), 3u);
    EXPECT_EQ(memory.front()->GetString(1), "first");
    EXPECT_EQ(smbios.GetStructData(0x0011u)->GetString(1), "third");
}

TEST_F(SmBiosTest, StructureWithoutStringsEndsInTwoZeros) {
    SmbiosBuilder builder;
    builder.Add(32, 1, {0, 0, 0, 0, 0, 0, 0}).Add(2, 2, {1}, {"Board"});
    const SmBios smbios(builder.Base64());
    EXPECT_EQ(OfType(smbios, 32).front()->CountStrings(), 0u);
    ASSERT_EQ(OfType(smbios, 2).size(), 1u);
    EXPECT_EQ(OfType(smbios, 2).front()->GetString(1), "Board");
}

TEST_F(SmBiosTest, Base64RoundTripGivesAnEqualObject) {
    const SmbiosBuilder typical = SmbiosBuilder::Typical();
    SmBios first(typical.Base64());
    first.EncodeBinaryData();
    EXPECT_EQ(first.Base64(), typical.Base64());
    std::ostringstream printed;
    printed << first;
    const SmBios second(printed.str());
    EXPECT_FALSE(second.IsValid());
    EXPECT_TRUE(first == second);
    EXPECT_FALSE(first != second);
    EXPECT_EQ(second.Buffer(), typical.Buffer());
    EXPECT_EQ(OfType(second, 17).back()->GetString(6), "PN-1");

    SmbiosBuilder changed = SmbiosBuilder::Typical();
    changed.Add(4, 0x40, Bytes(0x1E, 0));
    EXPECT_TRUE(first != SmBios(changed.Base64()));
}

TEST_F(SmBiosTest, OnlyAnEmptyDumpCannotBeLoaded) {
    try {
        SmBios smbios("");
        FAIL() << "no exception for an empty text";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "SmBios can not be loaded");
    }
    // Texts that decode to no bytes give an empty table, not an error.
    for (const std::string text : {"====", "!!!!", "\x01", "A"}) {
        const SmBios smbios(text);
        EXPECT_TRUE(smbios.Buffer().empty()) << text;
        EXPECT_FALSE(smbios.IsValid()) << text;
        EXPECT_EQ(smbios.Version(), 0u) << text;
        EXPECT_EQ(smbios.Base64(), text);
        EXPECT_TRUE(OfType(smbios, 0).empty()) << text;
        EXPECT_EQ(smbios.GetStructData(0u), nullptr) << text;
    }
    // Decodable garbage gives an object without structures.
    const SmBios garbage(Base64Encode("not an smbios table at all, really"));
    EXPECT_TRUE(OfType(garbage, 0).empty());
    const SmBios shortBuffer(Base64Encode(std::string("\x00\x02\x07", 3)));
    EXPECT_EQ(shortBuffer.Version(), 519u);
    EXPECT_TRUE(OfType(shortBuffer, 0).empty());
}

TEST_F(SmBiosTest, MalformedTablesNeverLoopOrReadPastTheBuffer) {
    struct Case {
        std::string name;
        Bytes tail;
        std::size_t indexed;
    };
    const std::vector<Case> cases{
        {"length 0", {9, 0, 5, 0, 0, 0}, 1},
        {"length 3", {9, 3, 5, 0, 0, 0}, 1},
        {"header cut", {9, 8}, 1},
        {"formatted area cut", {9, 12, 5, 0, 1, 2}, 1},
        {"string without terminator", {9, 5, 5, 0, 1, 'a', 'b', 'c'}, 1},
        {"string set without closing zero", {9, 5, 5, 0, 1, 'a', 0}, 1},
        {"empty set cut after one zero", {9, 5, 5, 0, 1, 0}, 1},
        {"complete", {9, 5, 5, 0, 1, 'a', 0, 0}, 2},
    };
    for (const auto& c : cases) {
        SmbiosBuilder builder;
        builder.Add(2, 1, {1}, {"Board"}).AddRaw(c.tail);
        // Exact-size copy, so that ASan sees any read past the end.
        const Bytes buffer = builder.Buffer();
        const SmBios smbios(Base64Encode(Text(buffer)));
        std::size_t count = 0;
        for (unsigned type = 0; type < 256; ++type) count += OfType(smbios, static_cast<unsigned char>(type)).size();
        EXPECT_EQ(count, c.indexed) << c.name;
        for (unsigned type : {2u, 9u}) {
            for (const auto* record : OfType(smbios, static_cast<unsigned char>(type))) {
                for (std::size_t i = 0; i <= record->CountStrings(); ++i) record->GetString(i);
            }
        }
    }
    EXPECT_FALSE(Korvel::Testing::FindLogLines(root.LogFile(), "table walk ended").empty());
}

TEST_F(SmBiosTest, TablePropertyShorterThanTheEntryPointLengthIsNotOverread) {
    const SmbiosBuilder typical = SmbiosBuilder::Typical();
    const Bytes table = typical.Table();
    const Bytes eps = typical.EntryPoint();
    const Bytes cut(table.begin(), table.begin() + 60);
    const Bytes buffer = SmBios::BuildBuffer(eps, cut);
    ASSERT_EQ(buffer.size(), 16u + 60u);
    EXPECT_EQ(buffer[4] | buffer[5] << 8, static_cast<int>(table.size()));
    const SmBios smbios(Base64Encode(Text(buffer)));
    EXPECT_EQ(OfType(smbios, 0).size(), 1u);
    EXPECT_TRUE(OfType(smbios, 17).empty());

    EXPECT_TRUE(SmBios::BuildBuffer(Bytes(eps.begin(), eps.begin() + 30), table).empty());
    const Bytes longer = SmBios::BuildBuffer(typical.EntryPoint(0, 10), table);
    EXPECT_EQ(longer.size(), 26u);
}

TEST_F(SmBiosTest, WithoutAnyFirmwareSourceTheObjectIsEmpty) {
    const SmBios smbios;
    EXPECT_FALSE(smbios.IsValid());
    EXPECT_EQ(smbios.Version(), 0u);
    EXPECT_EQ(smbios.Base64(), "");
    std::ostringstream printed;
    printed << smbios;
    EXPECT_EQ(printed.str(), "");
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "No \"AppleSMBIOS\" IOService in IORegistry")[0].level,
              "WRN");
}

TEST_F(SmBiosTest, DumpFixtureGivesTheSameTable) {
    // A "dmidecode --dump-bin" file: entry point at offset 0, structure table at 0x20.
    const std::string dump = Korvel::Testing::ReadFixture("smbios/typical-2.7.dump.bin");
    const Bytes bytes(dump.begin(), dump.end());
    ASSERT_GT(bytes.size(), 0x20u);
    const Bytes buffer = SmBios::BuildBuffer(std::span(bytes).first(31), std::span(bytes).subspan(0x20));
    SmBios fromDump(Base64Encode(Text(buffer)));
    fromDump.EncodeBinaryData();
    EXPECT_TRUE(fromDump == SmBios(SmbiosBuilder::Typical().Base64()));
    EXPECT_EQ(OfType(fromDump, 1).front()->GetString(1), "Maker Inc.");
}

TEST_F(SmBiosTest, DmidecodeSeesTheSameStructuresInADump) {
    if (!std::filesystem::exists("/usr/sbin/dmidecode")) GTEST_SKIP() << "dmidecode is not installed";
    root.UseHostCommandRunner();
    const SmbiosBuilder typical = SmbiosBuilder::Typical();
    const auto dump = root.Root() / "dump.bin";
    Korvel::Testing::WriteFile(dump, Text(typical.DumpBin()));
    Korvel::Common::Platform::CommandLine command;
    command.program = "/usr/sbin/dmidecode";
    command.arguments = {"--from-dump", dump.string()};
    const auto result = Korvel::Common::Platform::CommandRunner().Run(command);
    ASSERT_EQ(result.status, 0) << result.output;

    std::map<unsigned, std::size_t> theirs;
    const std::regex handle(R"(Handle 0x[0-9A-Fa-f]+, DMI type (\d+),)");
    for (std::sregex_iterator it(result.output.begin(), result.output.end(), handle), end; it != end; ++it) {
        ++theirs[static_cast<unsigned>(std::stoul((*it)[1]))];
    }
    const SmBios smbios(typical.Base64());
    std::map<unsigned, std::size_t> ours;
    for (unsigned type = 0; type < 256; ++type) {
        if (const auto n = OfType(smbios, static_cast<unsigned char>(type)).size()) ours[type] = n;
    }
    EXPECT_EQ(ours, theirs) << result.output;
    EXPECT_EQ(ours.at(17), 2u);
    EXPECT_NE(result.output.find("SMBIOS 2.7 present."), std::string::npos) << result.output;
}

}  // namespace
