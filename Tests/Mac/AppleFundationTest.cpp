#include "Base/Common/Mac/AppleFundation.h"
#include "Base/Common/Mac/SataInfo.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

using Korvel::Common::AppleFundation;
using Korvel::Common::SataInfo;
namespace Platform = Korvel::Common::Platform;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Korvel::Common::Logger::GetInstance()->SetLogFileName();
        root.registry->Load(Korvel::Testing::FixturePath("ioreg/sata_tree.json"));
    }
    unsigned int Entry(const std::string& name) { return root.registry->EntryNamed(name); }
    std::string Name(unsigned int entry) { return Platform::Registry().Name(entry); }
    void ExpectBalanced(const std::vector<unsigned int>& keptByCaller) {
        auto outstanding = root.registry->Outstanding();
        for (auto entry : keptByCaller) {
            EXPECT_EQ(outstanding[entry], 1) << Name(entry);
            outstanding.erase(entry);
        }
        EXPECT_TRUE(outstanding.empty()) << outstanding.size() << " objects still held, first "
                                         << outstanding.begin()->first;
        EXPECT_TRUE(root.registry->Problems().empty());
    }

    Korvel::Testing::TestRoot root;
};

TEST_F(RegistryTest, IntegerBooleanAndTextGetters) {
    const auto props = Platform::Registry().Properties(Entry("Media-deep"));
    ASSERT_TRUE(props);
    EXPECT_EQ(AppleFundation::GetCFDictionaryIntergerProperty(props, "Size"), 4294967295LL);
    EXPECT_EQ(AppleFundation::GetCFDictionaryIntergerProperty(props, "Big"), 1LL << 40);
    EXPECT_EQ(AppleFundation::GetCFDictionaryIntergerProperty(props, "Tiny"), 255);
    EXPECT_EQ(AppleFundation::GetCFDictionaryIntergerProperty(props, "Half"), 65534);
    EXPECT_EQ(AppleFundation::GetCFDictionaryIntergerProperty(props, "Ratio"), -1);
    EXPECT_TRUE(AppleFundation::GetCFDictionaryBoolProperty(props, "Ratio"));
    EXPECT_EQ(AppleFundation::GetCFDictionaryIntergerProperty(props, "Open"), 1);
    EXPECT_TRUE(AppleFundation::GetCFDictionaryBoolProperty(props, "Open"));
    EXPECT_FALSE(AppleFundation::GetCFDictionaryBoolProperty(props, "Closed"));
    EXPECT_EQ(AppleFundation::GetCFDictionaryIntergerProperty(props, "Name"), -1);

    EXPECT_EQ(AppleFundation::GetCFDictionaryStringProperty(props, "Absent"), "");
    EXPECT_EQ(AppleFundation::GetCFDictionaryIntergerProperty(props, "Absent"), 0);
    EXPECT_FALSE(AppleFundation::GetCFDictionaryBoolProperty(props, "Absent"));
    EXPECT_EQ(AppleFundation::GetCFDictionaryStringProperty(nullptr, "Name"), "");
    EXPECT_EQ(AppleFundation::GetCFDictionaryIntergerProperty(nullptr, "Size"), 0);

    EXPECT_EQ(AppleFundation::GetCFDictionaryStringProperty(props, "Name"), "Disk One");
    EXPECT_EQ(AppleFundation::GetCFDictionaryStringProperty(props, "Utf8Data").utf8_string(),
              "\xC3\x91"
              "and\xC3\xBA");
    EXPECT_EQ(AppleFundation::GetCFDictionaryStringProperty(props, "ZeroData"), "ab");
    EXPECT_EQ(AppleFundation::GetCFDictionaryStringProperty(props, "BadData"), "");
    EXPECT_EQ(AppleFundation::GetCFDictionaryStringProperty(props, "Size"), "");
    EXPECT_EQ(AppleFundation::GetCFDictionaryStringProperty(props, "Nested"), "");

    // The first equal key decides: "Dup" is a text first, so the integer getter sees no number.
    EXPECT_EQ(AppleFundation::GetCFDictionaryStringProperty(props, "Dup"), "first");
    EXPECT_EQ(AppleFundation::GetCFDictionaryIntergerProperty(props, "Dup"), -1);
    // Keys are compared exactly.
    EXPECT_EQ(AppleFundation::GetCFDictionaryIntergerProperty(props, "size"), 0);
}

TEST_F(RegistryTest, NonAsciiNamesConvertAsUtf8) {
    const auto text = Platform::CfValue::String("Disque dur \xC3\xA9tendu");
    EXPECT_EQ(AppleFundation::CreateFromCFStringRef(text).utf8_string(), "Disque dur \xC3\xA9tendu");
    EXPECT_EQ(AppleFundation::CreateFromCFStringRef(Platform::CfValue::Integer(1)), "");
}

TEST_F(RegistryTest, FindEntryChildReleasesTheOthers) {
    unsigned int rootEntry = root.registry->Root();
    unsigned int child = 99;
    ASSERT_TRUE(AppleFundation::FindEntryChild("SATA", rootEntry, child));
    EXPECT_EQ(Name(child), "SATA@1F,2");
    EXPECT_EQ(root.registry->ReleaseCount(Entry("AppleACPIPlatformExpert")), 1);
    ExpectBalanced({child});
    Platform::Registry().Release(child);

    EXPECT_FALSE(AppleFundation::FindEntryChild("Nothing", rootEntry, child));
    EXPECT_EQ(child, 0u);
    ExpectBalanced({});
}

TEST_F(RegistryTest, FindRecursiveChildrenIsDepthFirst) {
    unsigned int rootEntry = root.registry->Root();
    const unsigned int found = AppleFundation::FindRecursiveChildren(rootEntry, "Media");
    EXPECT_EQ(Name(found), "Media-deep");
    ExpectBalanced({found});
    Platform::Registry().Release(found);
    ExpectBalanced({});

    EXPECT_EQ(AppleFundation::FindRecursiveChildren(rootEntry, "Nowhere"), 0u);
    ExpectBalanced({});
}

TEST_F(RegistryTest, SataWalkFollowsPortsToDevices) {
    unsigned int rootEntry = root.registry->Root();
    std::list<unsigned int> devices;
    SataInfo::GetSataDevicesEntry(rootEntry, devices);
    std::vector<std::string> names;
    for (auto device : devices) names.push_back(Name(device));
    EXPECT_EQ(names, (std::vector<std::string>{"IOAHCIDevice@0", "IOAHCIDevice@3"}));
    ExpectBalanced({devices.begin(), devices.end()});
    for (auto device : devices) Platform::Registry().Release(device);
}

TEST_F(RegistryTest, SataWalkWithoutAhciOrSata) {
    root.registry->Load(Korvel::Testing::FixturePath("ioreg/sata_no_ahci.json"));
    unsigned int rootEntry = root.registry->Root();
    std::list<unsigned int> devices;
    SataInfo::GetSataDevicesEntry(rootEntry, devices);
    EXPECT_TRUE(devices.empty());
    ExpectBalanced({});

    unsigned int port = Entry("PRT0@0");
    SataInfo::GetSataDevicesEntry(port, devices);
    EXPECT_TRUE(devices.empty());
    const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), "No IOService in IORegistry");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "ERR");
    ExpectBalanced({});
}

TEST_F(RegistryTest, PropertyListFromFile) {
    const auto file = root.Root() / "Info.plist";
    Korvel::Testing::WriteFile(file, Korvel::Testing::ReadFixture("plist/python_dict.plist"));
    const auto plist = AppleFundation::CreateMyPropertyListFromFile(file);
    ASSERT_TRUE(plist);
    EXPECT_EQ(AppleFundation::GetCFDictionaryStringProperty(plist, "CFBundleName"), "Demo");
    EXPECT_EQ(AppleFundation::GetCFDictionaryStringProperty(plist, "Blob"), "hi");
    EXPECT_EQ(AppleFundation::GetCFDictionaryIntergerProperty(plist, "Count"), -5);
    EXPECT_FALSE(AppleFundation::CreateMyPropertyListFromFile(root.Root() / "missing.plist"));
    // A data element whose last group is partial decodes its whole bytes and no more.
    Korvel::Testing::WriteFile(
        root.Root() / "partial.plist",
        "<plist><dict><key>d</key><data>aGVsbG8</data><key>e</key><data>aGk</data></dict></plist>");
    const auto partial = AppleFundation::CreateMyPropertyListFromFile(root.Root() / "partial.plist");
    ASSERT_TRUE(partial);
    EXPECT_EQ(AppleFundation::GetCFDictionaryStringProperty(partial, "d"), "hello");
    EXPECT_EQ(AppleFundation::GetCFDictionaryStringProperty(partial, "e"), "hi");
    Korvel::Testing::WriteFile(root.Root() / "broken.plist", "<plist><dict><key>a</key></dict></plist>");
    EXPECT_FALSE(AppleFundation::CreateMyPropertyListFromFile(root.Root() / "broken.plist"));
}

}  // namespace
