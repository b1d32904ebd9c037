#include "CORE/IdentificationSystem/Private/FirstInventory/CommandLineWrapper.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/MemoryInventory.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/ProcessorsInventory.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/SetupInventory.h"
#include "CORE/IdentificationSystem/Private/SerialLoaderMac.h"
#include "Tests/CoreIdentification/CollectorSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace Korvel::Testing;
using Korvel::Common::SetupInfo;
using Korvel::CORE::AlternativeSetupInventory;
using Korvel::CORE::SetupInventory;

constexpr const char* PREFERENCES = "Library/Preferences/com.apple.SystemProfiler.plist";

/// A type-1 structure of `length` with manufacturer 1, product 2, version 3, serial 4, UUID 00..0F,
/// SKU 5 and family 6.
SmbiosBuilder::Bytes SystemArea(std::size_t length = 0x1B) {
    FormattedArea area(length);
    area.Byte(0x04, 1).Byte(0x05, 2).Byte(0x06, 3).Byte(0x07, 4);
    for (std::uint8_t i = 0; i < 16; ++i) area.Byte(0x08 + i, i);
    if (length > 0x19) area.Byte(0x19, 5);
    if (length > 0x1A) area.Byte(0x1A, 6);
    return area;
}

SmbiosBuilder& AddSystem(SmbiosBuilder& builder, const std::string& family = "Mac", std::uint16_t handle = 1) {
    return builder.Add(1, handle, SystemArea(), {"Maker", "SmbiosProduct", "V1", "S1", "SKU-1", family});
}

SmbiosBuilder& AddChassis(SmbiosBuilder& builder, std::uint8_t type, std::uint8_t security = 3) {
    return builder.Add(3, 3,
                       FormattedArea(0x11)
                           .Byte(0x04, 1)
                           .Byte(0x05, type)
                           .Byte(0x06, 2)
                           .Byte(0x07, 3)
                           .Byte(0x08, 4)
                           .Byte(0x0C, security),
                       {"Chassis Maker", "CV", "CS", "CT"});
}

SmbiosBuilder& AddPort(SmbiosBuilder& builder, std::uint16_t handle, const std::string& name, std::uint8_t type) {
    return builder.Add(8, handle, FormattedArea(0x09).Byte(0x04, 1).Byte(0x06, 2).Byte(0x08, type),
                       {name, "ext " + name});
}

class SetupInventoryTest : public testing::Test {
protected:
    SetupInventoryTest() { LogAtLevel(7); }

    SetupInfo Collect(const SmbiosBuilder& builder) { return SetupInventory(LoadTable(root, builder)).GetInfo(); }

    /// A user folder under the root's "/Users", with a System Profiler preferences file when asked.
    std::filesystem::path AddUser(const std::string& name, bool preferences) {
        const auto folder = root.Root() / "Users" / name;
        std::filesystem::create_directories(folder / "Library" / "Preferences");
        if (preferences) std::ofstream(folder / PREFERENCES) << "<plist/>";
        return folder / PREFERENCES;
    }
    void AnswerDefaults(const std::filesystem::path& file, const std::string& all, const std::string& cpuNames) {
        root.commandRunner->Answer("defaults read " + file.string(), all);
        root.commandRunner->Answer("defaults read " + file.string() + " CPU Names", cpuNames);
    }

    TestRoot root;
};

TEST_F(SetupInventoryTest, TheTableVersionDecidesVersionTextAndSku) {
    const struct {
        std::uint8_t major, minor;
        const char* version;
        const char* sku;
    } cases[] = {{2, 3, "2.3", ""}, {2, 4, "2.4", "SKU-1"}, {3, 1, "3.1", "SKU-1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        SmbiosBuilder builder(c.major, c.minor);
        const SetupInfo setup = Collect(AddSystem(builder));
        EXPECT_EQ(setup.smbiosVersion, c.version);
        EXPECT_EQ(setup.system.sku, c.sku);
        EXPECT_EQ(setup.system.id, "03020100-0504-0706-0809-0A0B0C0D0E0F");
        EXPECT_EQ(setup.system.manufacturer, "Maker");
        EXPECT_EQ(setup.system.version, "V1");
        EXPECT_EQ(setup.system.serial, "S1");
        EXPECT_EQ(setup.system.family, "Mac");
        // The product never comes from the table: no user folder holds the preferences here.
        EXPECT_EQ(setup.system.product, "");
    }
}

TEST_F(SetupInventoryTest, ChassisTypeLockAndSecurity) {
    const struct {
        std::uint8_t type;
        const char* family;
        std::uint8_t security;
        const char* expectedType;
        bool locked;
        const char* expectedSecurity;
    } cases[] = {
        {10, "Mac", 3, "All in One", false, "None"},
        {10, "MacBook", 4, "Notebook", false, "External interface locked out"},
        {0x8A, "Mac", 5, "Notebook", true, "External interface enabled"},
        {0x8D, "MacBook", 1, "All in One", true, "Other"},
        {0, "Mac", 0, "Invalid", false, "Invalid"},
        {33, "Mac", 6, "Invalid", false, "Invalid"},
        {32, "Mac", 2, "Detachable", false, "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.type));
        SmbiosBuilder builder;
        AddSystem(builder, c.family);
        const SetupInfo setup = Collect(AddChassis(builder, c.type, c.security));
        EXPECT_EQ(setup.chassis.type, c.expectedType);
        EXPECT_EQ(setup.chassis.locked, c.locked);
        EXPECT_EQ(setup.chassis.security, c.expectedSecurity);
        EXPECT_EQ(setup.chassis.manufacturer, "Chassis Maker");
        EXPECT_EQ(setup.chassis.version, "CV");
        EXPECT_EQ(setup.chassis.serial, "CS");
        EXPECT_EQ(setup.chassis.tag, "CT");
    }
    const auto lines = LoggedLines(root, "Device System Information: Family: Mac and Type: 138");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 4), "DBG:");
}

TEST_F(SetupInventoryTest, CodeTables) {
    const struct {
        std::uint8_t code;
        const char* port;
        const char* chassis;
        const char* security;
    } cases[] = {
        {0, "None", "Invalid", "Invalid"},
        {1, "Parallel Port XT/AT Compatible", "Other", "Other"},
        {16, "USB", "Lunch Box", "Invalid"},
        {33, "SAS", "Invalid", "Invalid"},
        {34, "Invalid", "Invalid", "Invalid"},
        {159, "Invalid", "Invalid", "Invalid"},
        {160, "8251 Compatible", "Invalid", "Invalid"},
        {161, "8251 FIFO Compatible", "Invalid", "Invalid"},
        {162, "Invalid", "Invalid", "Invalid"},
        {254, "Invalid", "Invalid", "Invalid"},
        {255, "Other", "Invalid", "Invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(SetupInventory::PortConnectorType(c.code), c.port);
        EXPECT_EQ(SetupInventory::ChassisType(c.code), c.chassis);
        EXPECT_EQ(SetupInventory::ChassisSecurityStatus(c.code), c.security);
    }
}

TEST_F(SetupInventoryTest, WhichStructuresAreRead) {
    SmbiosBuilder builder;
    AddSystem(builder, "Mac", 1);
    builder.Add(1, 2, SystemArea(), {"Second Maker", "P", "V2", "S2", "SKU-2", "Other"});
    builder.Add(2, 0x20, FormattedArea(0x0F).Byte(0x04, 1).Byte(0x05, 2).Byte(0x06, 3).Byte(0x07, 4).Byte(0x08, 5),
                {"Board Maker", "Board", "BV", "BS", "BT"});
    AddPort(builder, 0x81, "USB A", 16);
    AddPort(builder, 0x80, "HDMI", 28);
    AddPort(builder, 0x82, "Odd", 34);
    const SetupInfo setup = Collect(builder);

    EXPECT_EQ(setup.system.manufacturer, "Maker");
    EXPECT_EQ(setup.baseBoard.manufacturer, "Board Maker");
    EXPECT_EQ(setup.baseBoard.product, "Board");
    EXPECT_EQ(setup.baseBoard.version, "BV");
    EXPECT_EQ(setup.baseBoard.serial, "BS");
    EXPECT_EQ(setup.baseBoard.tag, "BT");
    ASSERT_EQ(setup.portConnectors.size(), 3u);
    const char* expected[][3] = {
        {"USB A", "ext USB A", "USB"}, {"HDMI", "ext HDMI", "Video Port"}, {"Odd", "ext Odd", "Invalid"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(setup.portConnectors[i].name, expected[i][0]);
        EXPECT_EQ(setup.portConnectors[i].erd, expected[i][1]);
        EXPECT_EQ(setup.portConnectors[i].type, expected[i][2]);
    }
    // Without a chassis: said once at level 2, the chassis empty, the rest filled.
    const auto missing = LoggedLines(root, "smBIOS information not found");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].substr(0, 4), "ERR:");
    EXPECT_EQ(setup.chassis.type, "");
    EXPECT_EQ(setup.chassis.manufacturer, "");
    EXPECT_TRUE(LoggedLines(root, "Error getting Setup Info").empty());
}

TEST_F(SetupInventoryTest, AShortSystemStructureReadsNothingPastItsLength) {
    // Formatted length 0x19: the SKU (0x19) and family (0x1A) bytes would be the first bytes of
    // the string set, "A" and 2, which names the string "Leaked".
    SmbiosBuilder builder(3, 0);
    builder.Add(1, 1, SystemArea(0x19), {std::string("A\x02", 2), "Leaked"});
    const SetupInfo setup = Collect(builder);
    EXPECT_EQ(setup.system.family, "");
    EXPECT_EQ(setup.system.sku, "");
    EXPECT_EQ(setup.system.id, "03020100-0504-0706-0809-0A0B0C0D0E0F");
}

TEST_F(SetupInventoryTest, TheCloudIdGoesIntoTheRecord) {
    SmbiosBuilder builder;
    builder.Add(1, 1, SystemArea(), {"Amazon EC2", "P", "V", "S", "K", "F"});
    builder.Add(2, 2, FormattedArea(0x0F).Byte(0x04, 1).Byte(0x08, 2), {"Amazon EC2", "i-0abc"});
    // The tag is the id: no request leaves the process.
    EXPECT_EQ(Collect(builder).cloudId, "i-0abc");
}

TEST_F(SetupInventoryTest, TheProductComesFromTheFirstUserWithProfilerNames) {
    AddUser("0-none", false);
    const auto odd = AddUser("a b'c\"$", true);
    const auto second = AddUser("b-user", true);
    const auto third = AddUser("c-user", true);
    root.commandRunner->Answer("defaults read " + odd.string(), "{\n    ProcessorNames = {\n    };\n}\n");
    AnswerDefaults(second, ReadFixture("tools/defaults/SystemProfiler.txt"),
                   ReadFixture("tools/defaults/SystemProfiler-CPUNames.txt"));
    AnswerDefaults(third, ReadFixture("tools/defaults/SystemProfiler.txt"), "\"x\" = \"never\";");

    SmbiosBuilder builder;
    const SetupInfo setup = Collect(AddSystem(builder));
    // The English name under two adjacent keys comes once; the table's product string is not used.
    EXPECT_EQ(setup.system.product, "MacBook Pro (14-inch, 2021)");

    const auto lines = root.commandRunner->CommandLines();
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) EXPECT_EQ(line.program, "defaults");
    EXPECT_EQ(lines[0].arguments, (std::vector<std::string>{"read", odd.string()}));
    EXPECT_EQ(lines[1].arguments, (std::vector<std::string>{"read", second.string()}));
    EXPECT_EQ(lines[2].arguments, (std::vector<std::string>{"read", second.string(), "CPU Names"}));
}

TEST_F(SetupInventoryTest, TheCpuNamesAnswerGivesTheProduct) {
    const auto file = AddUser("tester", true);
    const struct {
        const char* name;
        std::string cpuNames;
        const char* product;
    } cases[] = {
        {"English names, each once", ReadFixture("tools/defaults/SystemProfiler-CPUNames.txt"),
         "MacBook Pro (14-inch, 2021)"},
        {"two English names", "\"A-en_US\" = \"One\";\n\"B-en_GB\" = \"Two\";\n\"C-en\" = \"Two\";\n", "One\nTwo"},
        {"no English name: the first of any language", ReadFixture("tools/defaults/SystemProfiler-CPUNames-french.txt"),
         "MacBook Pro (14 pouces, 2021)"},
        {"a line without four quotes", "\"Q6LR-en_US\" = MacBook;\n", ""},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerDefaults(file, "\"CPU Names\" = {};", c.cpuNames);
        EXPECT_EQ(Korvel::CORE::getProduct(), c.product);
    }
}

class AlternativeSetupInventoryTest : public testing::Test {
protected:
    AlternativeSetupInventoryTest() {
        LogAtLevel(7);
        using Korvel::CORE::SerialLoaderMac;
        root.commandRunner->Answer(SerialLoaderMac::SERIAL_COMMAND, "      Serial Number (system): C02ABC123");
        root.commandRunner->Answer(SerialLoaderMac::CHIP_COMMAND, "");
        root.commandRunner->Answer(SerialLoaderMac::DEVICE_TREE_COMMAND, "");
    }
    void AnswerTools() {
        auto& runner = *root.commandRunner;
        runner.AnswerWithFixture(AlternativeSetupInventory::HARDWARE_COMMAND,
                                 "tools/system_profiler/SPHardwareDataType.xml");
        runner.AnswerWithFixture(AlternativeSetupInventory::SOFTWARE_COMMAND,
                                 "tools/system_profiler/SPSoftwareDataType.txt");
        runner.AnswerWithFixture(AlternativeSetupInventory::USB_COMMAND, "tools/system_profiler/SPUSBDataType.xml");
        runner.AnswerWithFixture(AlternativeSetupInventory::THUNDERBOLT_COMMAND,
                                 "tools/system_profiler/SPThunderboltDataType.xml");
        runner.AnswerWithFixture(AlternativeSetupInventory::ETHERNET_COMMAND,
                                 "tools/system_profiler/SPEthernetDataType.xml");
    }
    void AnswerNothing() {
        for (const char* command :
             {AlternativeSetupInventory::HARDWARE_COMMAND, AlternativeSetupInventory::SOFTWARE_COMMAND,
              AlternativeSetupInventory::USB_COMMAND, AlternativeSetupInventory::THUNDERBOLT_COMMAND,
              AlternativeSetupInventory::ETHERNET_COMMAND})
            root.commandRunner->Answer(command, "");
    }
    SetupInfo Collect() {
        return AlternativeSetupInventory(std::make_unique<Korvel::Common::CommandLineWrapper>()).GetInfo();
    }

    TestRoot root;
};

TEST_F(AlternativeSetupInventoryTest, TheToolsAndTheRegistryDescribeTheMac) {
    root.registry->Load(FixturePath("ioreg/platform_expert_m1.json"));
    AnswerTools();
    testing::internal::CaptureStdout();
    const SetupInfo setup = Collect();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    EXPECT_EQ(setup.baseBoard.manufacturer, "Apple Inc.");
    EXPECT_EQ(setup.system.manufacturer, "Apple Inc.");
    EXPECT_EQ(setup.chassis.manufacturer, "Apple Inc.");
    EXPECT_EQ(setup.baseBoard.product, "MacBookPro18,3");
    EXPECT_EQ(setup.system.product, "MacBookPro18,3");
    EXPECT_EQ(setup.smbiosVersion, "10151.61.4");
    EXPECT_EQ(setup.system.id, "6A1B2C3D-4E5F-5A6B-7C8D-9E0F1A2B3C4D");
    EXPECT_EQ(setup.system.version, "macOS 14.2.1 (23C71)");
    EXPECT_EQ(setup.system.serial, "C02ABC123");
    EXPECT_EQ(setup.chassis.serial, "C02ABC123");
    EXPECT_EQ(setup.baseBoard.serial, "C02XYZ0001");
    EXPECT_EQ(setup.baseBoard.tag, "Mon Oct 11 2021");
    EXPECT_EQ(setup.baseBoard.version, "t6000");
    EXPECT_EQ(setup.cloudId, "");
    EXPECT_EQ(setup.system.family, "");
    EXPECT_EQ(setup.chassis.type, "");
    EXPECT_FALSE(setup.chassis.locked);

    const char* expected[][3] = {
        {"USB1", "USB31Bus", "USB"},        {"USB2", "USB31Bus", "USB"},
        {"USB3", "USB30Bus", "USB"},        {"Thunderbolt 1", "thunderbolt_bus_1", "Other"},
        {"", "thunderbolt_bus_2", "Other"}, {"en5", "Thunderbolt Ethernet Slot 0", "Ethernet"}};
    ASSERT_EQ(setup.portConnectors.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(setup.portConnectors[i].name, expected[i][0]);
        EXPECT_EQ(setup.portConnectors[i].erd, expected[i][1]);
        EXPECT_EQ(setup.portConnectors[i].type, expected[i][2]);
    }
    EXPECT_TRUE(root.registry->Outstanding().empty());
}

TEST_F(AlternativeSetupInventoryTest, MissingToolsAndServiceLeaveTheirFieldsEmpty) {
    AnswerNothing();
    testing::internal::CaptureStdout();
    const SetupInfo setup = Collect();
    const std::string out = testing::internal::GetCapturedStdout();
    // The tag, the board version and the board serial each look for the service.
    const std::string line = "No \"IOPlatformExpertDevice\" IOService in IORegistry\n";
    EXPECT_NE(out.find(line + line), std::string::npos) << out;
    EXPECT_EQ(setup.baseBoard.tag, "");
    EXPECT_EQ(setup.baseBoard.version, "");
    EXPECT_EQ(setup.smbiosVersion, "");
    EXPECT_EQ(setup.system.version, "");
    EXPECT_EQ(setup.system.product, "");
    EXPECT_TRUE(setup.portConnectors.empty());
    EXPECT_EQ(setup.system.manufacturer, "Apple Inc.");
}

TEST_F(AlternativeSetupInventoryTest, OutputThatIsNoPropertyListFailsTheCollection) {
    const struct {
        const char* name;
        const char* hardware;
    } cases[] = {
        {"not XML", "<plist><array><dict>"},
        {"no array root", "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict/></plist>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerNothing();
        root.commandRunner->Answer(AlternativeSetupInventory::HARDWARE_COMMAND, c.hardware);
        testing::internal::CaptureStdout();
        EXPECT_ANY_THROW(Collect());
        testing::internal::GetCapturedStdout();
    }
}

TEST(AlternativeCollectorsTest, AnEmptyWrapperIsRefused) {
    TestRoot root;
    const std::function<void()> constructors[] = {
        [] { AlternativeSetupInventory(nullptr); },
        [] { Korvel::CORE::AlternativeMemoryInventory(nullptr); },
        [] { Korvel::CORE::AlternativeProcessorsInventory(nullptr); },
    };
    for (const auto& construct : constructors) {
        try {
            construct();
            ADD_FAILURE() << "accepted an empty wrapper";
        } catch (const std::logic_error& error) {
            EXPECT_STREQ(error.what(), "System cannot be nullptr");
        }
    }
}

}  // namespace
