#include "CORE/IdentificationSystem/Private/FirstInventory/CommandLineWrapper.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/ProcessorsInventory.h"
#include "CORE/IdentificationSystem/Private/SerialLoaderMac.h"
#include "Tests/CoreIdentification/CollectorSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace Korvel::Testing;
using Korvel::Common::ProcessorInfo;
using Korvel::CORE::AlternativeProcessorsInventory;
using Korvel::CORE::ProcessorsInventory;

/// The fields of one processor structure; strings: socket 1, manufacturer 2, version 3, serial 4.
struct Processor {
    std::uint8_t family = 0xC6;
    std::uint16_t family2 = 0;
    std::uint16_t maxSpeed = 3200;
    std::uint16_t currentSpeed = 2400;
    std::uint8_t status = 0x41;
    std::uint8_t upgrade = 0x3C;
    std::uint16_t l1 = 0xFFFF, l2 = 0xFFFF, l3 = 0xFFFF;
    std::uint8_t cores = 4;
    std::uint8_t threads = 8;
    std::uint16_t characteristics = 0x00FC;
    std::uint16_t cores2 = 0;
    std::string version = "Core i7";
    std::size_t length = 0x30;
};

SmbiosBuilder& AddProcessor(SmbiosBuilder& builder, std::uint16_t handle, const Processor& p) {
    // An empty string cannot be in a string set: an empty version is string number 0.
    std::vector<std::string> strings{"CPU " + std::to_string(handle), "Intel(R) Corporation"};
    if (!p.version.empty()) strings.push_back(p.version);
    strings.push_back("PSER");
    const auto version = static_cast<std::uint8_t>(p.version.empty() ? 0 : 3);
    const auto serial = static_cast<std::uint8_t>(strings.size());
    FormattedArea area(p.length);
    area.Byte(0x04, 1)
        .Byte(0x06, p.family)
        .Byte(0x07, 2)
        .Byte(0x10, version)
        .Word(0x14, p.maxSpeed)
        .Word(0x16, p.currentSpeed)
        .Byte(0x18, p.status)
        .Byte(0x19, p.upgrade);
    if (p.length >= 0x20) area.Word(0x1A, p.l1).Word(0x1C, p.l2).Word(0x1E, p.l3);
    if (p.length >= 0x28)
        area.Byte(0x20, serial).Byte(0x23, p.cores).Byte(0x25, p.threads).Word(0x26, p.characteristics);
    if (p.length >= 0x2A) area.Word(0x28, p.family2);
    if (p.length >= 0x2C) area.Word(0x2A, p.cores2);
    return builder.Add(4, handle, area, strings);
}

SmbiosBuilder& AddCache(SmbiosBuilder& builder, std::uint16_t handle, std::uint16_t configuration) {
    return builder.Add(7, handle, FormattedArea(0x13).Byte(0x04, 1).Word(0x05, configuration),
                       {"Cache " + std::to_string(handle)});
}

class ProcessorsInventoryTest : public testing::Test {
protected:
    ProcessorsInventoryTest() {
        LogAtLevel(7);
        root.hostFacts->hardwareThreads = 12;
        root.systemControls->integers["hw.physicalcpu"] = 6;
        root.commandRunner->AnswerWithFixture(ProcessorsInventory::CacheSizeCommand(2), "tools/sysctl/hw.l2.txt");
        root.commandRunner->Answer(ProcessorsInventory::CacheSizeCommand(1), "131072\n65536");
        root.commandRunner->Answer(ProcessorsInventory::CacheSizeCommand(4), "");
    }
    std::vector<ProcessorInfo> Collect(const SmbiosBuilder& builder) {
        return ProcessorsInventory(LoadTable(root, builder)).GetInfo();
    }
    ProcessorInfo CollectOne(std::uint8_t major, std::uint8_t minor, const Processor& p) {
        SmbiosBuilder builder(major, minor);
        const auto list = Collect(AddProcessor(builder, 0x0400, p));
        EXPECT_EQ(list.size(), 1u);
        return list.empty() ? ProcessorInfo() : list.front();
    }
    TestRoot root;
};

TEST_F(ProcessorsInventoryTest, FamilyUpgradeAndVersionRules) {
    const struct {
        const char* name;
        std::uint8_t major, minor;
        Processor processor;
        const char* family;
        const char* upgrade;
        const char* model;
    } cases[] = {
        {"family 2 on 2.6", 2, 6, {.family = 0xFE, .family2 = 0x0101}, "ARMv8", "Socket BGA1528", "Core i7"},
        {"no family 2 on 2.5",
         2,
         5,
         {.family = 0xFE, .family2 = 0x0101},
         "Indicator to obtain the processor family from the Processor Family 2 field",
         "Socket BGA1528",
         "Core i7"},
        {"unknown family and upgrade", 3, 0, {.family = 0x16, .upgrade = 0x3D}, "Invalid", "Invalid", "Core i7"},
        {"upgrade 0", 3, 0, {.family = 0xB3, .upgrade = 0}, "Intel(R) Xeon(TM) procesor", "Invalid", "Core i7"},
        {"renamed socket", 3, 0, {.family = 0x01, .upgrade = 0x24}, "Other", "Socket BGA1155", "Core i7"},
        {"no version: the family",
         3,
         0,
         {.family = 0xC6, .upgrade = 0x01, .version = ""},
         "Intel(R) Core(TM) i7 processor",
         "Other",
         "Intel(R) Core(TM) i7 processor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessorInfo p = CollectOne(c.major, c.minor, c.processor);
        EXPECT_EQ(p.family, c.family);
        EXPECT_EQ(p.upgrade, c.upgrade);
        EXPECT_EQ(p.model, c.model);
        EXPECT_EQ(p.manufacturer, "Intel(R) Corporation");
        EXPECT_EQ(p.socket, "CPU 1024");
        EXPECT_EQ(p.serial, "PSER");
        EXPECT_EQ(p.index, 0x0400);
    }
}

TEST_F(ProcessorsInventoryTest, SpeedsCountsStatusAndFeatures) {
    const struct {
        const char* name;
        std::uint8_t major, minor;
        Processor processor;
        std::int64_t speed;
        std::int16_t cores;
        std::int8_t threads;
        bool populated;
        std::int16_t state;
        std::size_t features;
    } cases[] = {
        {"no current speed", 3, 0, {.currentSpeed = 0}, 3200000000LL, 4, 8, true, 1, 6},
        {"current speed", 3, 0, {.currentSpeed = 2400}, 2400000000LL, 4, 8, true, 1, 6},
        {"core count 2 on 3.0", 3, 0, {.cores = 0xFF, .cores2 = 300}, 2400000000LL, 300, 8, true, 1, 6},
        {"no core count 2 on 2.7", 2, 7, {.cores = 0xFF, .cores2 = 300}, 2400000000LL, 255, 8, true, 1, 6},
        {"empty socket", 3, 0, {.status = 0x04, .characteristics = 0x0104}, 2400000000LL, 4, 8, false, 4, 1},
        {"before 2.5: the host's counts", 2, 4, {}, 2400000000LL, 6, 12, true, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessorInfo p = CollectOne(c.major, c.minor, c.processor);
        EXPECT_EQ(p.frequency, 3200000000LL);
        EXPECT_EQ(p.speed, c.speed);
        EXPECT_EQ(p.coreCount, c.cores);
        EXPECT_EQ(p.logicalProcessors, c.threads);
        EXPECT_EQ(p.populated, c.populated);
        EXPECT_EQ(p.state, c.state);
        EXPECT_EQ(p.features.size(), c.features);
    }
    const ProcessorInfo p = CollectOne(3, 0, {});
    const std::vector<wxString> names{"64-bit Capable",          "Multi-Core",
                                      "Hardware Thread",         "Execute Protection",
                                      "Enhanced Virtualization", "Power/Performance Control"};
    EXPECT_EQ(p.features, names);
    // Without the physical-core control the count before 2.5 is 0.
    root.systemControls->integers.erase("hw.physicalcpu");
    EXPECT_EQ(CollectOne(2, 4, {}).coreCount, 0);
}

TEST_F(ProcessorsInventoryTest, Caches) {
    SmbiosBuilder builder(3, 0);
    AddCache(builder, 0x70, 0x0181).Add(7, 0x71, FormattedArea(0x13).Word(0x05, 0x0060), {});
    AddProcessor(builder, 0x0400, {.l1 = 0x71, .l2 = 0x70, .l3 = 0x7F});
    // Handles of 0xFFFF name no cache, although the end-of-table structure carries that handle.
    AddProcessor(builder, 0x0401, {});
    builder.Add(127, 0xFFFF, {});
    const auto list = Collect(builder);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[1].cache.empty());
    ASSERT_EQ(list[0].cache.size(), 2u);
    const auto& l1 = list[0].cache[0];
    EXPECT_FALSE(l1.enabled);
    EXPECT_EQ(l1.level, 1);
    EXPECT_EQ(l1.location, "Unknown");
    EXPECT_EQ(l1.name, "");
    EXPECT_EQ(l1.size, 131072);
    const auto& l2 = list[0].cache[1];
    EXPECT_TRUE(l2.enabled);
    EXPECT_EQ(l2.level, 2);
    EXPECT_EQ(l2.location, "Internal");
    EXPECT_EQ(l2.name, "Cache 112");
    EXPECT_EQ(l2.size, 4194304);
    const auto calls = root.commandRunner->Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "sysctl -a | grep -i hw.l2| awk -F': ' '{print $2}' | uniq"),
              calls.end());
}

TEST_F(ProcessorsInventoryTest, ACacheWithoutSizeHasSizeZeroAndKeepsEveryProcessor) {
    SmbiosBuilder builder(3, 0);
    AddCache(builder, 0x70, 0x0181);
    AddCache(builder, 0x74, 0x0183);  // level 4: the system controls hold no size for it
    AddProcessor(builder, 0x0400, {.l2 = 0x70});
    AddProcessor(builder, 0x0401, {.l2 = 0x70, .l3 = 0x74});
    AddProcessor(builder, 0x0402, {});
    const auto list = Collect(builder);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].index, 0x0400);
    EXPECT_EQ(list[1].index, 0x0401);
    EXPECT_EQ(list[2].index, 0x0402);
    ASSERT_EQ(list[1].cache.size(), 2u);
    EXPECT_EQ(list[1].cache[0].size, 4194304);
    EXPECT_EQ(list[1].cache[1].level, 4);
    EXPECT_TRUE(list[1].cache[1].enabled);
    EXPECT_EQ(list[1].cache[1].size, 0);
    EXPECT_TRUE(LoggedLines(root, "Error getting Procesors Info").empty());
}

TEST_F(ProcessorsInventoryTest, AShortStructureReadsOnlyItsFields) {
    // A 2.0-sized processor (0x1A bytes) inside a 3.0 table: no cache handles, serial, counts or
    // second family are read from the bytes that follow it.
    SmbiosBuilder builder(3, 0);
    AddCache(builder, 0x0101, 0x0181);
    AddProcessor(builder, 0x0400, {.family = 0xFE, .length = 0x1A});
    const auto list = Collect(builder);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].cache.empty());
    EXPECT_EQ(list[0].serial, "");
    EXPECT_EQ(list[0].coreCount, 0);
    EXPECT_EQ(list[0].family, "Invalid");
}

TEST(ProcessorCodeTablesTest, FamiliesHoldExactlyTheKnownCodes) {
    std::set<std::uint16_t> expected;
    const std::pair<std::uint16_t, std::uint16_t> ranges[] = {
        {0x01, 0x15},   {0x18, 0x58},   {0x60, 0x6B},   {0x70, 0x70},   {0x78, 0x7A},   {0x80, 0x80},  {0x82, 0x96},
        {0xA0, 0xCF},   {0xD2, 0xDB},   {0xDD, 0xE0},   {0xE4, 0xEF},   {0xFA, 0xFB},   {0xFE, 0xFE},  {0x100, 0x101},
        {0x104, 0x105}, {0x118, 0x119}, {0x12C, 0x12E}, {0x140, 0x140}, {0x15E, 0x15E}, {0x1F4, 0x1F4}};
    for (const auto& [first, last] : ranges)
        for (unsigned code = first; code <= last; ++code) expected.insert(static_cast<std::uint16_t>(code));
    std::set<std::uint16_t> actual;
    for (const auto& [code, name] : Korvel::CORE::FAMILIES) {
        actual.insert(code);
        EXPECT_FALSE(name.empty()) << code;
    }
    EXPECT_EQ(actual.size(), 213u);
    EXPECT_EQ(actual, expected);

    const std::pair<std::uint16_t, const char*> quoted[] = {
        {0x01, "Other"},
        {0x02, "Unknown"},
        {0x05, "Intel386(TM) processor"},
        {0x0B, "Intel(R) Pentium(R) processor"},
        {0x0F, "Intel(R) Celeron(TM) processor"},
        {0xB3, "Intel(R) Xeon(TM) procesor"},
        {0xBE, "Intel Core 2 processors"},
        {0xBF, "Intel(R) Core(TM) 2 Duo Processor"},
        {0xC0, "Intel(R) Core(TM)2 Solo processor"},
        {0xC1, "Intel(R) Core(TM)2 Extreme processor"},
        {0xC2, "Intel(R) Core(TM)2 Quad processor"},
        {0xC3, "Intel(R) Core(TM)2 Extreme mobile processor"},
        {0xC4, "Intel(R) Core(TM)2 Duo mobile processor"},
        {0xC5, "Intel(R) Core(TM)2 Solo mobile processor"},
        {0xC6, "Intel(R) Core(TM) i7 processor"},
        {0xCC, "z/Architectur base"},
        {0xFE, "Indicator to obtain the processor family from the Processor Family 2 field"},
        {0x101, "ARMv8"},
        {0x1F4, "Video Processor"},
    };
    for (const auto& [code, name] : quoted) EXPECT_EQ(Korvel::CORE::FAMILIES.at(code), name) << code;
}

TEST(ProcessorCodeTablesTest, CacheLocations) {
    TestRoot root;
    std::shared_ptr<Korvel::Common::SmBios> none;
    const ProcessorsInventory inventory(none);
    const char* names[] = {"Internal", "External", "Reserved", "Unknown", "Invalid"};
    for (std::uint8_t code = 0; code < 5; ++code) EXPECT_EQ(inventory.CacheLocation(code), names[code]);
}

class AlternativeProcessorsInventoryTest : public testing::Test {
protected:
    AlternativeProcessorsInventoryTest() {
        LogAtLevel(7);
        using Korvel::CORE::SerialLoaderMac;
        root.commandRunner->Answer(SerialLoaderMac::CHIP_COMMAND, "      Chip: Apple M1 Pro");
        root.commandRunner->AnswerWithFixture(SerialLoaderMac::DEVICE_TREE_COMMAND, "tools/ioreg/IODeviceTree.xml");
        root.commandRunner->Answer(AlternativeProcessorsInventory::ARCHITECTURE_COMMAND, "arm\n");
        root.systemControls->integers["machdep.cpu.thread_count"] = 10;
    }
    ProcessorInfo Collect() {
        testing::internal::CaptureStdout();
        const auto list =
            AlternativeProcessorsInventory(std::make_unique<Korvel::Common::CommandLineWrapper>()).GetInfo();
        output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(list.size(), 1u);
        return list.empty() ? ProcessorInfo() : list.front();
    }
    TestRoot root;
    std::string output;
};

TEST_F(AlternativeProcessorsInventoryTest, ThePackageFromControlsAndRegistry) {
    root.registry->Load(FixturePath("ioreg/platform_expert_m1.json"));
    const ProcessorInfo p = Collect();
    EXPECT_EQ(p.manufacturer, "Apple Inc.");
    EXPECT_EQ(p.model, "Apple M1");
    EXPECT_EQ(p.family, "Apple M1");
    EXPECT_EQ(p.serial, Korvel::CORE::SerialLoaderMac().GetProcessorSerial());
    EXPECT_TRUE(p.populated);
    EXPECT_EQ(p.state, 1);
    EXPECT_EQ(p.features, (std::vector<wxString>{"arm"}));
    EXPECT_EQ(p.socket, "SoC");
    EXPECT_EQ(p.coreCount, 8);
    EXPECT_EQ(p.logicalProcessors, 10);
    EXPECT_EQ(p.speed, 3200000000LL);
    EXPECT_EQ(p.index, 0);
    EXPECT_EQ(p.frequency, 0);
    EXPECT_EQ(p.upgrade, "");

    ASSERT_EQ(p.cache.size(), 3u);
    const struct {
        const char* name;
        std::int8_t level;
        std::int64_t size;
    } caches[] = {{"L1 Data cache", 1, 65536}, {"L1 Instruction cache", 1, 131072}, {"L2 Cache", 2, 4194304}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(p.cache[i].name, caches[i].name);
        EXPECT_EQ(p.cache[i].level, caches[i].level);
        EXPECT_EQ(p.cache[i].size, caches[i].size);
        EXPECT_EQ(p.cache[i].location, "Internal");
        EXPECT_TRUE(p.cache[i].enabled);
    }
    EXPECT_EQ(output,
              "thread: 10\nL1 Data cache. Level 1 => 65536B\nL1 Instruction cache. Level 1 => 131072B\n"
              "L2 Cache. Level 2 => 4194304B\nNo cache L3 Cache\n");
    EXPECT_TRUE(LoggedLines(root, "Error getting processor frequency").empty());
    EXPECT_TRUE(root.registry->Outstanding().empty());
}

TEST_F(AlternativeProcessorsInventoryTest, MissingControlsAndService) {
    root.systemControls->integers.erase("machdep.cpu.thread_count");
    root.systemControls->integers.erase("hw.cpufrequency");
    root.systemControls->texts.clear();
    root.systemControls->hardware[Korvel::Common::Platform::ISystemControls::HW_L3_CACHE] = 16777216;
    const ProcessorInfo p = Collect();
    // The failing thread count leaves the core count in the shared value.
    EXPECT_EQ(p.logicalProcessors, 8);
    EXPECT_EQ(p.coreCount, 8);
    EXPECT_EQ(p.manufacturer, "");
    EXPECT_EQ(p.model, "");
    EXPECT_EQ(p.speed, 0);
    ASSERT_EQ(p.cache.size(), 4u);
    EXPECT_EQ(p.cache[3].level, 3);
    EXPECT_NE(output.find("No \"IOPlatformExpertDevice\" IOService in IORegistry\n"), std::string::npos);
    EXPECT_NE(output.find("thread: 8\n"), std::string::npos);
    const auto lines = LoggedLines(root, "Error getting processor frequency");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 4), "ERR:");
}

}  // namespace
