#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/FirstInventoryHarvester.h"
#include "Tests/CoreIdentification/IdentitySupport.h"
#include "Tests/InventoryCollectors/CollectorTestSupport.h"
#include "Tests/Support/FirstInventoryTools.h"
#include "Tests/Support/LogLines.h"

#include <gtest/gtest.h>

namespace {

using namespace Korvel::Testing;
using Korvel::Common::FirstInventoryInfo;
using Korvel::Common::SmBios;
using Korvel::CORE::FirstInventoryHarvester;

constexpr const char* COMPUTER_NAME = "scutil --get ComputerName";

class FirstInventoryHarvesterTest : public testing::Test {
protected:
    FirstInventoryHarvesterTest() {
        LogAtLevel(7);
        root.commandRunner->Answer(COMPUTER_NAME, "");
        AnswerNoInventoryTools(root);
        root.hostFacts->nodeName = "testhost.example";
        AnswerNoHardwareTools(root);
    }
    std::size_t NoBiosLines() { return FindLogLines(root.LogFile(), FirstInventoryHarvester::NO_BIOS).size(); }

    TestRoot root;
};

TEST_F(FirstInventoryHarvesterTest, TheTableDecidesWhichCollectorsRun) {
    // A table that is not valid: the command-line collectors, said once at level 4.
    const auto invalid = std::make_shared<SmBios>();
    ASSERT_FALSE(invalid->IsValid());
    FirstInventoryHarvester(invalid, 0).GetFirstInventory();
    const auto lines = FindLogLines(root.LogFile(), "There is not BIOS information. Using alternative method");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "INF");

    // A valid table: the SMBIOS collectors, nothing said.
    ServeAppleSmBios(root, SerialsTable());
    const auto valid = std::make_shared<SmBios>();
    ASSERT_TRUE(valid->IsValid());
    FirstInventoryHarvester(valid, 0).GetFirstInventory();
    EXPECT_EQ(NoBiosLines(), 1u);

    // A table already released: the three parts at their defaults, nothing said; the rest filled.
    std::weak_ptr<SmBios> released;
    {
        auto gone = std::make_shared<SmBios>();
        released = gone;
    }
    const FirstInventoryInfo info = FirstInventoryHarvester(released, 5).GetFirstInventory();
    EXPECT_EQ(NoBiosLines(), 1u);
    EXPECT_TRUE(info.memory == Korvel::Common::MemoryInfo());
    EXPECT_TRUE(info.setup == Korvel::Common::SetupInfo());
    EXPECT_TRUE(info.processors.empty());
    EXPECT_EQ(info.deviceName, "testhost");
    EXPECT_EQ(info.agentVersion, "9.25.2.2");
    EXPECT_EQ(info.agentProfile, 5u);
    // The harvester's own entry and exit, once per harvest (the collectors trace their own).
    const auto harvesterTraces = [&](const char* trace) {
        const auto lines = FindLogLines(root.LogFile(), trace);
        return std::count_if(lines.begin(), lines.end(),
                             [](const LogLine& line) { return line.function.starts_with("GetFirstInventory@"); });
    };
    EXPECT_EQ(harvesterTraces(">>"), 3);
    EXPECT_EQ(harvesterTraces("<<"), 3);
}

TEST_F(FirstInventoryHarvesterTest, TheHarvesterFillsNameVersionAndProfile) {
    const struct {
        const char* name;
        const char* computerName;
        const char* nodeName;
        std::uint64_t profile;
        const char* deviceName;
    } cases[] = {
        {"node name without its domain", "", "testhost.example", 0, "testhost"},
        {"the computer name first", "Design Studio\n", "testhost.example", 5000000000ULL, "Design Studio"},
        {"neither", "", "", 42, ""},
    };
    const auto smbios = std::make_shared<SmBios>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root.commandRunner->Answer(COMPUTER_NAME, c.computerName);
        root.hostFacts->nodeName = c.nodeName;
        const FirstInventoryInfo info = FirstInventoryHarvester(smbios, c.profile).GetFirstInventory();
        EXPECT_EQ(info.deviceName, c.deviceName);
        EXPECT_EQ(info.agentVersion, "9.25.2.2");
        EXPECT_EQ(info.agentProfile, c.profile);
        EXPECT_EQ(info.moreInformation, "");
    }
}

TEST_F(FirstInventoryHarvesterTest, EveryRequestCollectsAfresh) {
    CoreDataBaseFactory db(root);
    AnswerNoSerialTools(root);
    ChangeRecorder recorder;
    const Korvel::CORE::IdentificationSystem identity(db.database, recorder.Callback(), 5000000000ULL);
    const auto first = identity.GetFirstInventory();
    root.commandRunner->Answer(COMPUTER_NAME, "Renamed Mac\n");
    const auto second = identity.GetFirstInventory();
    EXPECT_EQ(first.deviceName, "testhost");
    EXPECT_EQ(second.deviceName, "Renamed Mac");
    EXPECT_EQ(first.agentProfile, 5000000000ULL);
    EXPECT_EQ(second.agentProfile, 5000000000ULL);
    const auto calls = root.commandRunner->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), COMPUTER_NAME), 2);
}

}  // namespace

namespace {

using Korvel::CORE::OperatingSystemInventory;

// A fixture Mac: its disks, network, a laptop model and a resolver file.
class FixtureMacHarvestTest : public FirstInventoryHarvesterTest {
protected:
    FixtureMacHarvestTest() {
        ServeFixtureMacDisks(root);
        ServeFixtureMacNetwork(root);
        root.commandRunner->Answer(OperatingSystemInventory::ModelCommand(), "      Model Name: MacBook Air");
        WriteFile(Korvel::Common::Platform::SystemPath("/etc/resolv.conf"),
                  "nameserver 192.0.2.53\nsearch corp.example\n");
    }
};

TEST_F(FixtureMacHarvestTest, EitherRoadGivesTheWholeTree) {
    const auto invalid = std::make_shared<SmBios>();
    ServeAppleSmBios(root, SerialsTable());
    const auto valid = std::make_shared<SmBios>();
    std::weak_ptr<SmBios> released;
    {
        auto gone = std::make_shared<SmBios>();
        released = gone;
    }
    const struct {
        const char* road;
        std::weak_ptr<SmBios> smbios;
    } roads[] = {{"valid table", valid}, {"table not valid", invalid}, {"table released", released}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        const FirstInventoryInfo info = FirstInventoryHarvester(road.smbios, 5000000000ULL).GetFirstInventory();
        const boost::property_tree::ptree tree = info;
        std::vector<std::string> keys;
        for (const auto& child : tree) keys.push_back(child.first);
        EXPECT_EQ(keys, (std::vector<std::string>{"Processor", "Disk", "NetworkAdapter", "Memory", "Setup",
                                                  "DeviceName", "DeviceType", "Domain", "AgentProfile", "AgentVersion",
                                                  "MoreInformation"}));
        EXPECT_EQ(tree.get<std::string>("DeviceType"), "Laptop");
        EXPECT_EQ(info.operatingSystem.type, "Laptop");
        EXPECT_EQ(tree.get<std::string>("AgentProfile"), "5000000000");
        EXPECT_EQ(tree.get<std::string>("Domain"), "corp.example");
        EXPECT_EQ(tree.get_child("Disk").size(), 3u);
        EXPECT_EQ(tree.get_child("NetworkAdapter").size(), 2u);
        ASSERT_EQ(info.disks.size(), 3u);
        // The SMBIOS service's registry replaces the partition media, so no unallocated entry here.
        EXPECT_GE(info.disks[0].partitions.size(), 3u);
        ASSERT_EQ(info.networkAdapters.size(), 2u);
        EXPECT_EQ(info.networkAdapters[0].name, "en0 - Wi-Fi");
        EXPECT_EQ(info.operatingSystem.kernel, "Darwin 23.2.0");
        EXPECT_EQ(info.moreInformation, "");
    }
}

TEST_F(FixtureMacHarvestTest, EveryHarvestListsTheInterfacesOfItsMoment) {
    const auto smbios = std::make_shared<SmBios>();
    const auto first = FirstInventoryHarvester(smbios, 0).GetFirstInventory();
    root.networkConfiguration->interfaces.push_back({"00:aa:bb:cc:dd:ee", "Ethernet", "en5", "USB 10/100/1000 LAN"});
    root.commandRunner->Answer("ipconfig getpacket en5", "");
    const auto second = FirstInventoryHarvester(smbios, 0).GetFirstInventory();
    EXPECT_EQ(first.networkAdapters.size(), 2u);
    ASSERT_EQ(second.networkAdapters.size(), 3u);
    EXPECT_EQ(second.networkAdapters[2].name, "en5 - USB 10/100/1000 LAN");
}

using namespace Korvel::Testing;

TEST_F(FirstInventoryHarvesterTest, TheHardwarePartsComeFromTheRoadOfTheTable) {
    // A valid table: memory, setup (its cloud id included) and processors from the table.
    SmbiosBuilder builder(3, 0);
    SmbiosBuilder::Bytes system(0x17, 0);
    system[0] = 1;
    SmbiosBuilder::Bytes board(0x0B, 0);
    board[0] = 1;
    board[4] = 2;
    SmbiosBuilder::Bytes array(0x13, 0);
    array[1] = 3;
    array[9] = 1;
    SmbiosBuilder::Bytes device(0x24, 0);
    device[0] = 0x10;  // array handle 0x0010
    device[9] = 0x20;  // 8 GiB
    SmbiosBuilder::Bytes processor(0x2C, 0);
    processor[0x10 - 4] = 1;
    processor[0x14 - 4] = 0x80;
    processor[0x15 - 4] = 0x0C;  // 3200 MHz
    for (std::size_t offset : {0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F}) processor[offset - 4] = 0xFF;
    builder.Add(1, 1, system, {"Amazon EC2"}).Add(2, 2, board, {"Amazon EC2", "i-0feed"});
    builder.Add(16, 0x10, array).Add(17, 0x11, device).Add(4, 4, processor, {"Graviton"});
    ServeAppleSmBios(root, builder);
    const auto valid = std::make_shared<SmBios>();
    ASSERT_TRUE(valid->IsValid());
    FirstInventoryInfo info = FirstInventoryHarvester(valid, 0).GetFirstInventory();
    EXPECT_EQ(info.setup.system.manufacturer, "Amazon EC2");
    EXPECT_EQ(info.setup.cloudId, "i-0feed");
    EXPECT_EQ(info.setup.smbiosVersion, "3.0");
    ASSERT_EQ(info.memory.devices.size(), 1u);
    EXPECT_EQ(info.memory.physicalMemorySize, 8LL << 30);
    ASSERT_EQ(info.processors.size(), 1u);
    EXPECT_EQ(info.processors[0].model, "Graviton");
    EXPECT_EQ(info.processors[0].speed, 3200000000LL);
    EXPECT_EQ(NoBiosLines(), 0u);

    // No valid table: the command-line collectors on this machine's tools, said once.
    root.registry->Load(FixturePath("ioreg/platform_expert_m1.json"));
    root.commandRunner->AnswerWithFixture("system_profiler -xml SPHardwareDataType",
                                          "tools/system_profiler/SPHardwareDataType.xml");
    root.commandRunner->AnswerWithFixture("ioreg -a  -l -p IODeviceTree -c IORegistryEntry",
                                          "tools/ioreg/IODeviceTree-memory.xml");
    root.commandRunner->Answer("uname -p", "arm");
    testing::internal::CaptureStdout();
    info = FirstInventoryHarvester(std::make_shared<SmBios>("AAAA"), 0).GetFirstInventory();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(NoBiosLines(), 1u);
    EXPECT_EQ(info.setup.system.manufacturer, "Apple Inc.");
    EXPECT_EQ(info.setup.system.product, "MacBookPro18,3");
    EXPECT_EQ(info.setup.cloudId, "");
    EXPECT_EQ(info.memory.devices.size(), 2u);
    EXPECT_EQ(info.memory.physicalMemorySize, 8LL << 30);
    ASSERT_EQ(info.processors.size(), 1u);
    EXPECT_EQ(info.processors[0].socket, "SoC");
    EXPECT_EQ(info.processors[0].manufacturer, "Apple Inc.");
}

}  // namespace
