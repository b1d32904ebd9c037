// The first-inventory tree as the registration request carries it under "firstInventory".
#include "Base/Common/Entities/PropertyTreeJson.h"

#include "Tests/FirstInventory/RecordSamples.h"
#include "Tests/FirstInventory/RecordTestSupport.h"

using namespace Korvel::Common;
using namespace Korvel::Testing;

namespace {

class FirstInventoryTree : public RecordTest {};

using Strings = std::vector<std::string>;

const Strings TREE_KEYS = {"Processor",  "Disk",   "NetworkAdapter", "Memory",       "Setup",          "DeviceName",
                           "DeviceType", "Domain", "AgentProfile",   "AgentVersion", "MoreInformation"};

TEST_F(FirstInventoryTree, EmptyInventory) {
    const FirstInventoryInfo inventory;
    const pt::ptree tree = inventory;
    EXPECT_EQ(Keys(tree), TREE_KEYS);
    for (const char* list : {"Processor", "Disk", "NetworkAdapter"}) {
        EXPECT_TRUE(tree.get_child(list).empty()) << list;
        EXPECT_EQ(tree.get_child(list).data(), "") << list;
    }
    EXPECT_EQ(CompactJson(tree).substr(0, 48), R"({"Processor":"","Disk":"","NetworkAdapter":"","M)");
}

TEST_F(FirstInventoryTree, FilledInventoryInOrderWithoutOperatingSystem) {
    FirstInventoryInfo inventory;
    inventory.memory = Samples::Memory();
    inventory.setup = Samples::Setup();
    inventory.operatingSystem = Samples::Os();
    inventory.agentVersion = "9.25.2.2";
    inventory.deviceName = "mac-mini";
    inventory.deviceType = "Workstation";
    inventory.domain = "WORKGROUP";
    inventory.moreInformation = "";
    inventory.agentProfile = 5000000000ULL;
    inventory.networkAdapters = {Samples::Adapter(), Samples::Adapter()};
    inventory.disks = {Samples::Disk()};
    inventory.processors = {Samples::Processor()};

    const pt::ptree tree = inventory;
    EXPECT_EQ(Keys(tree), TREE_KEYS);
    EXPECT_EQ(tree.get<std::string>("AgentProfile"), "5000000000");
    EXPECT_EQ(tree.get_child("NetworkAdapter").size(), 2u);
    EXPECT_EQ(CompactJson(tree.get_child("Processor").front().second), CompactJson(Samples::Processor()));
    EXPECT_EQ(CompactJson(tree.get_child("Disk").front().second), CompactJson(Samples::Disk()));
    EXPECT_EQ(CompactJson(tree.get_child("Memory")), CompactJson(Samples::Memory()));
    EXPECT_EQ(CompactJson(tree.get_child("Setup")), CompactJson(Samples::Setup()));
    const std::string text = CompactJson(tree);
    for (const char* absent : {"osLanguage", "buildType", "macOS Ventura"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    EXPECT_NE(text.find(R"("AgentProfile":"5000000000","AgentVersion":"9.25.2.2","MoreInformation":""})"),
              std::string::npos);

    // Copies are member by member.
    const FirstInventoryInfo copy = inventory;
    EXPECT_EQ(CompactJson(copy), text);
    EXPECT_TRUE(copy.operatingSystem == inventory.operatingSystem);
    EXPECT_EQ(copy.memory.devices.size(), 2u);
}

TEST_F(FirstInventoryTree, LargestProfileIdIsWrittenInFull) {
    FirstInventoryInfo inventory;
    inventory.agentProfile = UINT64_MAX;
    EXPECT_EQ(static_cast<pt::ptree>(inventory).get<std::string>("AgentProfile"), "18446744073709551615");
}

}  // namespace
