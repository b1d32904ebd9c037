#include "Base/Common/Security/Base64.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/CommandLineWrapper.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/MemoryInventory.h"
#include "Tests/CoreIdentification/CollectorSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace Korvel::Testing;
using Korvel::Common::MemoryInfo;
using Korvel::CORE::AlternativeMemoryInventory;
using Korvel::CORE::MemoryInventory;

constexpr std::int64_t MIB = 1048576;

/// A physical memory array: Use at 0x05, capacity at 0x07, device count at 0x0D, extended capacity at 0x0F.
SmbiosBuilder::Bytes ArrayArea(std::uint8_t use, std::uint16_t devices, std::uint32_t capacity = 0,
                               std::uint64_t extended = 0) {
    return FormattedArea(0x17).Byte(0x05, use).DWord(0x07, capacity).Word(0x0D, devices).QWord(0x0F, extended);
}

/// A memory device of an array, strings: locator 1, bank 2, manufacturer 3, serial 4, part 5.
struct Device {
    std::uint16_t array = 0x1000;
    std::uint16_t size = 0x2000;
    std::uint32_t extended = 0;
    std::uint8_t formFactor = 0x0D;
    std::uint8_t type = 0x1A;
    std::uint16_t speed = 3200;
    std::string manufacturer = "0x80CE";
    std::size_t length = 0x28;
};

SmbiosBuilder& AddDevice(SmbiosBuilder& builder, std::uint16_t handle, const Device& d) {
    FormattedArea area(d.length);
    area.Word(0x04, d.array).Word(0x0C, d.size).Byte(0x0E, d.formFactor).Byte(0x10, 1).Byte(0x11, 2).Byte(0x12, d.type);
    if (d.length >= 0x1B) area.Word(0x15, d.speed).Byte(0x17, 3).Byte(0x18, 4).Byte(0x1A, 5);
    if (d.length >= 0x20) area.DWord(0x1C, d.extended);
    return builder.Add(17, handle, area, {"DIMM" + std::to_string(handle), "BANK 0", d.manufacturer, "SER", "PART"});
}

class MemoryInventoryTest : public testing::Test {
protected:
    MemoryInventoryTest() { LogAtLevel(7); }
    MemoryInfo Collect(const SmbiosBuilder& builder) {
        testing::internal::CaptureStdout();
        MemoryInfo info = MemoryInventory(LoadTable(root, builder)).GetInfo();
        output = testing::internal::GetCapturedStdout();
        return info;
    }
    TestRoot root;
    std::string output;
};

TEST_F(MemoryInventoryTest, DeviceSizes) {
    const struct {
        std::uint8_t major, minor;
        std::uint16_t size;
        std::uint32_t extended;
        std::int64_t bytes;
    } cases[] = {
        {3, 0, 0x7FFF, 32768, 34359738368LL}, {2, 7, 0x7FFF, 32768, 34359738368LL},
        {2, 6, 0x7FFF, 32768, 34358689792LL}, {2, 7, 0x8200, 0, 524288},
        {2, 7, 0x2000, 0, 8 * 1024 * MIB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + " " + std::to_string(c.size));
        SmbiosBuilder builder(c.major, c.minor);
        builder.Add(16, 0x1000, ArrayArea(3, 1));
        Device device;
        device.size = c.size;
        device.extended = c.extended;
        const MemoryInfo info = Collect(AddDevice(builder, 0x1100, device));
        ASSERT_EQ(info.devices.size(), 1u);
        EXPECT_EQ(info.devices[0].size, c.bytes);
        EXPECT_EQ(info.physicalMemorySize, c.bytes);
    }
}

TEST_F(MemoryInventoryTest, DeviceTexts) {
    const struct {
        std::uint16_t handle;
        std::string manufacturer;
        std::uint8_t type;
        std::uint8_t formFactor;
        const char* handler;
        const char* expectedManufacturer;
        const char* expectedType;
        const char* expectedFormFactor;
    } cases[] = {
        {0x000A, "0x80CE", 0x1A, 0x0D, "A", "Samsung Electronics, Inc.", "DDR4", "SODIMM"},
        {0x1100, "0x80ce", 0x16, 0x00, "1100", "0x80ce", "Invalid", "Invalid"},
        {0x0011, "Samsung", 0x1E, 0x09, "11", "Samsung", "LPDDR4", "DIMM"},
        {0xBEEF, "0x2C00", 0x24, 0x11, "BEEF", "Micron Technology, Inc.", "HBM3 ( High Bandwidth Memory Generation 3 )",
         "CAMM"},
        {0x0000, "0x5105", 0x15, 0x12, "0", "Qimonda AG i. In.", "Invalid", "Invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handler);
        SmbiosBuilder builder;
        builder.Add(16, 0x1000, ArrayArea(3, 1));
        Device device;
        device.manufacturer = c.manufacturer;
        device.type = c.type;
        device.formFactor = c.formFactor;
        const MemoryInfo info = Collect(AddDevice(builder, c.handle, device));
        ASSERT_EQ(info.devices.size(), 1u);
        const auto& d = info.devices[0];
        EXPECT_EQ(d.handler, c.handler);
        EXPECT_EQ(d.manufacturer, c.expectedManufacturer);
        EXPECT_EQ(d.type, c.expectedType);
        EXPECT_EQ(d.formFactor, c.expectedFormFactor);
        EXPECT_EQ(d.name, "DIMM" + std::to_string(c.handle));
        EXPECT_EQ(d.bank, "BANK 0");
        EXPECT_EQ(d.serial, "SER");
        EXPECT_EQ(d.model, "PART");
        EXPECT_EQ(d.speed, 3200);
    }
    // Two codes outside the type table, each said once at level 5.
    const auto lines = LoggedLines(root, "Invalid GetMemoryTypeT17");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 4), "DBG:");
}

TEST_F(MemoryInventoryTest, ArraysAndVersions) {
    SmbiosBuilder builder;
    builder.Add(16, 0x10, ArrayArea(3, 2)).Add(16, 0x20, ArrayArea(3, 4)).Add(16, 0x30, ArrayArea(4, 8));
    AddDevice(builder, 0x11, {.array = 0x10});
    AddDevice(builder, 0x31, {.array = 0x30});
    AddDevice(builder, 0x21, {.array = 0x20, .size = 0x1000});
    const MemoryInfo info = Collect(builder);
    ASSERT_EQ(info.devices.size(), 2u);
    EXPECT_EQ(info.devices[0].handler, "11");
    EXPECT_EQ(info.devices[1].handler, "21");
    EXPECT_EQ(info.slotCount, 4);
    EXPECT_EQ(info.physicalMemorySize, 12 * 1024 * MIB);

    // Before 2.3 the devices have no speed, serial, manufacturer or model.
    SmbiosBuilder old(2, 2);
    old.Add(16, 0x10, ArrayArea(3, 1));
    const MemoryInfo oldInfo = Collect(AddDevice(old, 0x11, {.array = 0x10, .length = 0x15}));
    ASSERT_EQ(oldInfo.devices.size(), 1u);
    EXPECT_EQ(oldInfo.devices[0].speed, 0);
    EXPECT_EQ(oldInfo.devices[0].serial, "");
    EXPECT_EQ(oldInfo.devices[0].manufacturer, "");
    EXPECT_EQ(oldInfo.devices[0].model, "");
    EXPECT_EQ(oldInfo.devices[0].name, "DIMM17");
    EXPECT_EQ(oldInfo.devices[0].type, "DDR4");

    // A 2.3 device too short to hold its speed and strings: those fields are absent, not read.
    SmbiosBuilder shortDevice(2, 3);
    shortDevice.Add(16, 0x10, ArrayArea(3, 1));
    const MemoryInfo shortInfo = Collect(AddDevice(shortDevice, 0x11, {.array = 0x10, .length = 0x15}));
    ASSERT_EQ(shortInfo.devices.size(), 1u);
    EXPECT_EQ(shortInfo.devices[0].speed, 0);
    EXPECT_EQ(shortInfo.devices[0].model, "");
}

TEST_F(MemoryInventoryTest, TotalsFromTheSystemControls) {
    SmbiosBuilder builder;
    builder.Add(16, 0x1000, ArrayArea(3, 1));
    AddDevice(builder, 0x1100, {});
    MemoryInfo info = Collect(builder);
    EXPECT_EQ(info.pageMemorySize, 16384);
    EXPECT_EQ(info.freePhysicalMemory, (1000 + 500) * 16384);
    EXPECT_EQ(info.freePageMemory, 1000 * 16384);
    EXPECT_EQ(info.vrMemorySize, 2147483648ULL);
    EXPECT_EQ(info.freeVrMemory, 1073741824ULL);
    EXPECT_EQ(info.maxRam, 8ULL * 1024 * MIB + 2147483648ULL);
    EXPECT_EQ(output, "");

    // Unreadable statistics: the presets stay, "Error" on standard output; no swap gives zeros.
    root.systemControls->pages.reset();
    root.systemControls->swap.reset();
    info = Collect(builder);
    EXPECT_EQ(output, "Error\n");
    EXPECT_EQ(info.freePhysicalMemory, 1);
    EXPECT_EQ(info.pageMemorySize, 0);
    EXPECT_EQ(info.freePageMemory, 0);
    EXPECT_EQ(info.vrMemorySize, 0u);
    EXPECT_EQ(info.freeVrMemory, 0u);
    EXPECT_EQ(info.maxRam, 8ULL * 1024 * MIB);
    root.systemControls->pageSize.reset();
    root.systemControls->pages = Korvel::Common::Platform::MemoryPages{1, 1};
    EXPECT_EQ(Collect(builder).freePhysicalMemory, 1);
    EXPECT_EQ(output, "Error\n");
}

TEST_F(MemoryInventoryTest, TheArrayCapacityLoader) {
    const struct {
        std::uint8_t major, minor;
        std::uint32_t capacity;
        std::uint64_t extended;
        std::uint64_t maxRam;
    } cases[] = {
        {2, 7, 0x80000000u, 68719476736ULL, 68719476736ULL},
        {2, 6, 0x80000000u, 68719476736ULL, 0x80000000ULL * 1024},
        {3, 0, 16777216u, 0, 16777216ULL * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        // An array of another use is passed over; the first system-memory array with a capacity
        // ends the walk, so the third array is never read.
        SmbiosBuilder builder(c.major, c.minor);
        builder.Add(16, 0x10, ArrayArea(4, 9, 1)).Add(16, 0x20, ArrayArea(3, 2, c.capacity, c.extended));
        builder.Add(16, 0x30, ArrayArea(3, 6, 1));
        AddDevice(builder, 0x21, {.array = 0x20});
        AddDevice(builder, 0x31, {.array = 0x30});
        const auto inventoryTable = LoadTable(root, builder);
        MemoryInventory inventory(inventoryTable);
        EXPECT_TRUE(inventory.LoadDevicesT16_17());
        const MemoryInfo& info = inventory.Info();
        EXPECT_EQ(info.maxRam, c.maxRam);
        EXPECT_EQ(info.slotCount, 2);
        ASSERT_EQ(info.devices.size(), 1u);
        EXPECT_EQ(info.devices[0].handler, "21");
        EXPECT_EQ(info.physicalMemorySize, 8 * 1024 * MIB);
    }
    SmbiosBuilder none;
    none.Add(17, 0x21, FormattedArea(0x15));
    const auto inventoryTable = LoadTable(root, none);
    MemoryInventory inventory(inventoryTable);
    EXPECT_FALSE(inventory.LoadDevicesT16_17());
    EXPECT_EQ(inventory.Info().maxRam, 0u);
}

TEST_F(MemoryInventoryTest, TheOldControllerAndModuleLoader) {
    SmbiosBuilder builder(2, 0);
    builder.Add(5, 0x50, FormattedArea(0x0F).Byte(0x08, 0x0B).Byte(0x0E, 4));
    builder.Add(5, 0x51, FormattedArea(0x0F).Byte(0x08, 0xC1).Byte(0x0E, 1));
    builder.Add(6, 0x61, FormattedArea(0x0C).Byte(0x05, 0x12).Byte(0x06, 60).Word(0x07, 0x0104).Byte(0x09, 0x0A));
    builder.Add(6, 0x62, FormattedArea(0x0C).Byte(0x05, 0x34).Byte(0x06, 70).Word(0x07, 0x0400).Byte(0x09, 0x8B));
    builder.Add(6, 0x63, FormattedArea(0x0C).Byte(0x09, 0x7F));
    builder.Add(6, 0x64, FormattedArea(0x0C).Byte(0x09, 0x7D));
    const auto inventoryTable = LoadTable(root, builder);
    MemoryInventory inventory(inventoryTable);
    ASSERT_TRUE(inventory.LoadDeviceT5_T6());
    const MemoryInfo& info = inventory.Info();
    // 4 slots of 2^11 MiB and 1 slot of 2^1 MiB (the high bits of the size byte do not count).
    EXPECT_EQ(info.maxRam, static_cast<std::uint64_t>(4 * 2048 * MIB + 2 * MIB));
    ASSERT_EQ(info.devices.size(), 2u);
    EXPECT_EQ(info.devices[0].bank, "12");
    EXPECT_EQ(info.devices[0].type, "DIMM Standard SINGLE BANK");
    EXPECT_EQ(info.devices[0].speed, 60);
    EXPECT_EQ(info.devices[0].handler, "61");
    EXPECT_EQ(info.devices[0].size, 1024 * MIB);
    EXPECT_EQ(info.devices[1].bank, "34");
    EXPECT_EQ(info.devices[1].type, "SDRAM DOUBLE BANK");
    EXPECT_EQ(info.devices[1].handler, "62");
    EXPECT_EQ(info.devices[1].size, 2048 * MIB);
    EXPECT_EQ(info.slotCount, 2);

    SmbiosBuilder without;
    without.Add(5, 0x50, FormattedArea(0x0F).Byte(0x08, 0x0B).Byte(0x0E, 4));
    const auto controllerOnlyTable = LoadTable(root, without);
    MemoryInventory controllerOnly(controllerOnlyTable);
    EXPECT_FALSE(controllerOnly.LoadDeviceT5_T6());
    EXPECT_EQ(controllerOnly.Info().maxRam, static_cast<std::uint64_t>(4 * 2048 * MIB));
    EXPECT_EQ(controllerOnly.Info().slotCount, 0);
}

TEST(MemoryCodeTablesTest, ModuleTypeBits) {
    const struct {
        std::uint16_t flags;
        const char* names;
    } cases[] = {
        {0, ""},
        {0x0104, "DIMM Standard "},
        {0x07FF, "DIMM Burst EDO SDRAM EDO Parity ECC SIMM Other Unknown Standard Fast Page Mode "},
        {0xF800, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MemoryInventory::GetMemoryTypeT6(c.flags), c.names) << c.flags;
    EXPECT_EQ(MemoryInventory::ConvertHex(0xFFFF), "FFFF");
}

/// A device-tree dump holding the memory properties (Base64 of the given bytes), or without one
/// when its bytes are empty.
std::string DeviceTree(const std::string& type, const std::string& vendor, std::uint64_t size, std::uint64_t banks) {
    auto data = [](const std::string& key, const std::string& bytes) {
        return "<key>" + key + "</key><data>" + Base64Encode(bytes) + "</data>";
    };
    std::string little(8, '\0');
    for (int i = 0; i < 8; ++i) little[i] = static_cast<char>(size >> (8 * i));
    std::string count(8, '\0');
    for (int i = 0; i < 8; ++i) count[i] = static_cast<char>(banks >> (8 * i));
    return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>IORegistryEntryChildren</key><array><dict>" +
           data("dram-type", type) + data("dram-vendor", vendor) + data("dram-size", little) +
           data("nvram-bank-count", count) + "</dict></array></dict></plist>";
}

class AlternativeMemoryInventoryTest : public testing::Test {
protected:
    MemoryInfo Collect() {
        return AlternativeMemoryInventory(std::make_unique<Korvel::Common::CommandLineWrapper>()).GetInfo();
    }
    void Answer(const std::string& deviceTree, const std::string& compatibility) {
        root.commandRunner->Answer(AlternativeMemoryInventory::DEVICE_TREE_COMMAND, deviceTree);
        root.commandRunner->Answer(AlternativeMemoryInventory::COMPATIBILITY_COMMAND, compatibility);
    }
    TestRoot root;
};

TEST_F(AlternativeMemoryInventoryTest, BanksFromTheDeviceTree) {
    root.commandRunner->AnswerWithFixture(AlternativeMemoryInventory::DEVICE_TREE_COMMAND,
                                          "tools/ioreg/IODeviceTree-memory.xml");
    root.commandRunner->AnswerWithFixture(AlternativeMemoryInventory::COMPATIBILITY_COMMAND,
                                          "tools/ioreg/IOKitRegistryCompatibility.xml");
    const MemoryInfo info = Collect();
    EXPECT_EQ(info.physicalMemorySize, 8 * 1024 * MIB);
    EXPECT_EQ(info.slotCount, 2);
    EXPECT_EQ(info.maxRam, 8ULL * 1024 * MIB + 2147483648ULL);
    EXPECT_EQ(info.vrMemorySize, 2147483648ULL);
    EXPECT_EQ(info.freeVrMemory, 1073741824ULL);
    EXPECT_EQ(info.freePhysicalMemory, 1500 * 16384);
    ASSERT_EQ(info.devices.size(), 2u);
    const char* serials[] = {"S1A2B3C4", "S5D6E7F8"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& d = info.devices[i];
        EXPECT_EQ(d.name, "Bank" + std::to_string(i + 1));
        EXPECT_EQ(d.bank, d.name);
        EXPECT_EQ(d.type, "LPDDR4");
        EXPECT_EQ(d.manufacturer, "Samsung Electronics");
        EXPECT_EQ(d.size, 4 * 1024 * MIB);
        EXPECT_EQ(d.serial, serials[i]);
        EXPECT_EQ(d.handler, "");
        EXPECT_EQ(d.formFactor, "");
        EXPECT_EQ(d.model, "");
        EXPECT_EQ(d.speed, 0);
    }
}

TEST_F(AlternativeMemoryInventoryTest, BankCountsAndMissingOutput) {
    const struct {
        const char* name;
        std::string deviceTree;
        std::size_t devices;
        std::int64_t size;
    } cases[] = {
        {"no banks", DeviceTree("LPDDR5", "Micron", 16 * 1024 * MIB, 0), 0, 16 * 1024 * MIB},
        {"more banks than a machine has", DeviceTree("LPDDR5", "Micron", 16 * 1024 * MIB, 1ULL << 40), 0,
         16 * 1024 * MIB},
        {"64 banks", DeviceTree("LPDDR5", "Micron", 64 * MIB, 64), 64, 64 * MIB},
        {"Base64 garbage",
         "<plist><dict><key>dram-type</key><data>!!*@@</data><key>nvram-bank-count</key>"
         "<data>AQ==</data></dict></plist>",
         1, 0},
        {"the tool printed nothing", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(c.deviceTree, "");
        const MemoryInfo info = Collect();
        EXPECT_EQ(info.devices.size(), c.devices);
        EXPECT_EQ(static_cast<std::size_t>(info.slotCount), c.devices);
        EXPECT_EQ(info.physicalMemorySize, c.size);
        if (c.devices == 64) {
            EXPECT_EQ(info.devices.back().name, "Bank64");
        }
    }
}

TEST_F(AlternativeMemoryInventoryTest, FailuresThatEndTheCollection) {
    Answer("not a property list", "");
    EXPECT_ANY_THROW(Collect());

    Answer("", "");
    for (const bool pages : {true, false}) {
        SCOPED_TRACE(pages ? "no page statistics" : "no swap usage");
        TestRoot own;
        own.commandRunner->Answer(AlternativeMemoryInventory::DEVICE_TREE_COMMAND, "");
        own.commandRunner->Answer(AlternativeMemoryInventory::COMPATIBILITY_COMMAND, "");
        if (pages)
            own.systemControls->pages.reset();
        else
            own.systemControls->swap.reset();
        testing::internal::CaptureStdout();
        try {
            Collect();
            ADD_FAILURE() << "no error";
        } catch (const std::logic_error& error) {
            EXPECT_STREQ(error.what(), "Error getting Memory Info");
        }
        testing::internal::GetCapturedStdout();
    }
}

}  // namespace
