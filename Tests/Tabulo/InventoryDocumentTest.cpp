// The asset-inventory document as the server receives it and as the next run reads it back, and
// the list conversions every section goes through.
#include "Base/Common/Security/Sha256.h"
#include "Base/Common/Util/WxStringFromStdString.h"
#include "Base/Common/Util/WxStringFunctions.h"
#include "Modules/TABULO/Entities/InventoryTabuloInfo.h"
#include "Tests/FirstInventory/RecordTestSupport.h"
#include "Tests/Tabulo/InventorySample.h"

#include <wx/strconv.h>

#include <iostream>
#include <locale>

using namespace Korvel::Tabulo;
using namespace Korvel::Testing;

namespace {

const std::vector<std::string> kSections{"agentConfiguration",
                                         "bios",
                                         "boards",
                                         "cdrom",
                                         "device",
                                         "disk",
                                         "displays",
                                         "drivers",
                                         "features",
                                         "group",
                                         "keyboard",
                                         "location",
                                         "memory",
                                         "memorySlot",
                                         "networkAdapter",
                                         "os",
                                         "portConnectors",
                                         "printer",
                                         "processorSlot",
                                         "service",
                                         "setup",
                                         "sharedResources",
                                         "software",
                                         "startupCommand",
                                         "storeSoftware",
                                         "unitMappings",
                                         "user",
                                         "videoCards"};
const std::vector<std::string> kObjects{"agentConfiguration", "bios", "device", "memory", "os", "setup"};

std::string Text(const InventoryTabuloInfo& document) { return static_cast<json::JSON>(document).strUgly(); }

InventoryTabuloInfo ReadBack(const std::string& text) { return InventoryTabuloInfo(Tree(text)); }

StoreSoftwareInfo StoreApp(const std::string& programId) {
    StoreSoftwareInfo store;
    store.programId = programId;
    return store;
}

TEST(InventoryDocumentTest, ListsLeaveOutNullFormsAndAreNullWhenNothingIsLeft) {
    EXPECT_TRUE(StringListToJsonChild(std::list<PrinterInfo>{}).IsNull());
    EXPECT_TRUE(VectorToJsonChild(std::vector<StoreSoftwareInfo>{}).IsNull());
    EXPECT_TRUE(VectorToJsonChild(std::vector<StoreSoftwareInfo>{StoreApp(""), StoreApp("")}).IsNull());
    const std::vector<StoreSoftwareInfo> mixed{StoreApp("a"), StoreApp(""), StoreApp("c")};
    const json::JSON array = VectorToJsonChild(mixed);
    ASSERT_EQ(array.JSONType(), json::JSON::Class::Array);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(Member(array.ArrayRange()[0], "programId").ToString(), "a");
    EXPECT_EQ(Member(array.ArrayRange()[1], "programId").ToString(), "c");
    const std::list<StoreSoftwareInfo> list(mixed.begin(), mixed.end());
    EXPECT_EQ(StringListToJsonChild(list).strUgly(), array.strUgly());
}

TEST(InventoryDocumentTest, DefaultDocumentHasTheTwentyEightSections) {
    const std::string text = Text(InventoryTabuloInfo());
    EXPECT_EQ(text.find_first_of(" \n\r\t"), std::string::npos) << text;
    const json::JSON document = json::JSON::Load(text);
    ASSERT_EQ(Keys(document), kSections);
    EXPECT_TRUE(std::is_sorted(kSections.begin(), kSections.end()));
    for (const auto& key : kSections) {
        SCOPED_TRACE(key);
        const bool object = std::find(kObjects.begin(), kObjects.end(), key) != kObjects.end();
        EXPECT_EQ(Member(document, key).JSONType(), object ? json::JSON::Class::Object : json::JSON::Class::Null);
    }
    EXPECT_EQ(text.rfind("{\"agentConfiguration\":{\"agentVersion\":\"\",\"profileId\":0},", 0), 0u) << text;
    EXPECT_NE(text.find(",\"videoCards\":null}"), std::string::npos) << text;
}

// The text of a large machine's document (the inventory benchmark's), byte for byte: its size, its
// digest and its first and last bytes as the writer gives them, which are also the bytes of
// nlohmann-json's dump of the same tree. The server and the next run's comparison read this text:
// a faster writer must write the same bytes.
TEST(InventoryDocumentTest, LargeMachineTextIsPinnedByteForByte) {
    const std::string text = Text(SampleInventory(5000, 200));
    ASSERT_EQ(text.size(), 2310137u);
    EXPECT_EQ(Korvel::Common::Sha256OfText(text), "58551b5609a5debdcdb1f28eaf1c8afd0160ce70f9b1247a64e9a1e9356f2e05");
    EXPECT_EQ(
        text.substr(0, 160),
        "{\"agentConfiguration\":{\"agentVersion\":\"9.25.1.0\",\"profileId\":42},\"bios\":{\"date\":1695168000000,"
        "\"manufacturer\":\"Apple Inc.\",\"romSize\":16777216,\"version\":\"1715.40.");
    EXPECT_EQ(text.substr(text.size() - 160),
              "ame\":\"com.apple.driver.AppleIntelGraphics\",\"manufacturer\":\"Intel\",\"name\":\"Intel Iris Plus "
              "Graphics\",\"size\":1610612736,\"version\":\"1.2.3\",\"versionBios\":\"101.0\"}]}");
}

// Texts as the Parts say they survive the writer, Boost's reader and the records' readers: escapes
// decoded, a stray byte taken as Latin-1 (E9 comes back as "é"), everything written strict UTF-8.
class DocumentTextTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr); }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(DocumentTextTest, TextsSurviveWritingAndReadingBack) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"quote", "a\"b", "a\"b"},
        {"backslash", "a\\b", "a\\b"},
        {"unit separator",
         "a\x1f"
         "b",
         "a\x1f"
         "b"},
        {"DEL",
         "a\x7f"
         "b",
         "a\x7f"
         "b"},
        {"e acute", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"stray E9", "caf\xe9", "caf\xc3\xa9"},
        {"surrogate", "x\xed\xa0\x80", "x\xc3\xad\xc2\xa0\xc2\x80"},
    };
    for (const auto& [name, stored, back] : cases) {
        SCOPED_TRACE(name);
        InventoryTabuloInfo document;
        ServiceInfo service;
        service.name = WxStringFromStdString(stored);
        document.service.push_back(service);
        NetworkDriveInfo drive;
        drive.unit = stored;
        document.unitMappings.push_back(drive);
        Korvel::Common::SoftwareRegisteredInfo application;
        application.name = stored;
        application.date = std::chrono::system_clock::time_point{std::chrono::seconds(1)};
        document.software.push_back(application);
        const std::string text = Text(document);
        EXPECT_NE(wxMBConvStrictUTF8().ToWChar(nullptr, 0, text.data(), text.size()), wxCONV_FAILED) << text;
        const InventoryTabuloInfo read = ReadBack(text);
        ASSERT_EQ(read.service.size(), 1u);
        EXPECT_EQ(ToUtf8(read.service.front().name), back);
        EXPECT_EQ(read.unitMappings.front().unit, back);
        EXPECT_EQ(read.software.front().name, back);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, DocumentTextTest, ::testing::Values("C.UTF-8", "C"),
                         [](const auto& info) { return std::string(info.param) == "C" ? "C" : "CUtf8"; });

struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(InventoryDocumentTest, LocationUsesAPointWhateverTheOutputLocale) {
    InventoryTabuloInfo document;
    document.location.latitude = 40.712776;
    document.location.longitude = -1234.5;
    const std::locale previous = std::cout.getloc();
    std::cout.imbue(std::locale(std::locale::classic(), new CommaDecimal));
    const std::string text = Text(document);
    std::cout.imbue(previous);
    EXPECT_NE(text.find("\"location\":{\"acceleration\":0,\"height\":0,\"latitude\":40.7128,\"longitude\":-1234.5}"),
              std::string::npos)
        << text;
}

TEST(InventoryDocumentTest, EveryReadSectionMustBePresentButTheDevice) {
    const std::string full = Text(SampleInventory(3, 2));
    for (const auto& key : kSections) {
        SCOPED_TRACE(key);
        auto tree = Tree(full);
        tree.erase(key);
        if (key == "device") {
            InventoryTabuloInfo read(tree);
            EXPECT_EQ(Member(json::JSON::Load(Text(read)), "device").strUgly(),
                      static_cast<json::JSON>(DeviceInfo()).strUgly());
            continue;
        }
        try {
            InventoryTabuloInfo read(tree);
            ADD_FAILURE() << "read without " << key;
        } catch (const boost::property_tree::ptree_bad_path& error) {
            EXPECT_NE(std::string(error.what()).find(key), std::string::npos) << error.what();
        }
    }
}

TEST(InventoryDocumentTest, ReadBackKeepsOrderAndGivesTheDeviceDefaults) {
    const InventoryTabuloInfo sample = SampleInventory(40, 12);
    const std::string text = Text(sample);
    const InventoryTabuloInfo read = ReadBack(text);
    EXPECT_TRUE(std::equal(read.software.begin(), read.software.end(), sample.software.begin(), sample.software.end()));
    EXPECT_TRUE(std::equal(read.service.begin(), read.service.end(), sample.service.begin(), sample.service.end()));
    EXPECT_TRUE(read.localUsers.users == sample.localUsers.users);
    EXPECT_TRUE(read.localUsers.groups == sample.localUsers.groups);
    EXPECT_TRUE(read.location == sample.location);
    EXPECT_TRUE(read.os == sample.os && read.setup == sample.setup && read.memory == sample.memory);
    json::JSON written = json::JSON::Load(Text(read));
    json::JSON expected = json::JSON::Load(text);
    EXPECT_EQ(Member(written, "device").strUgly(), static_cast<json::JSON>(DeviceInfo()).strUgly());
    written["device"] = json::JSON();
    expected["device"] = json::JSON();
    EXPECT_EQ(written.strUgly(), expected.strUgly());
}

TEST(InventoryDocumentTest, NullOrEmptySectionsReadAsDefaults) {
    auto tree = Tree(Text(SampleInventory(2, 2)));
    for (const char* key : {"printer", "service", "user", "sharedResources"}) tree.put_child(key, Tree("[]"));
    tree.put_child("software", boost::property_tree::ptree("null"));
    tree.put_child("location", boost::property_tree::ptree("null"));
    tree.put_child("bios", Tree("{\"romSize\":\"x\",\"date\":null,\"version\":7}"));
    tree.put_child("boards", Tree("[{\"slotId\":\"99999999999\"},{\"slotId\":null},\"word\"]"));
    const InventoryTabuloInfo read(tree);
    EXPECT_TRUE(read.printer.empty() && read.service.empty() && read.localUsers.users.empty());
    EXPECT_TRUE(read.software.empty() && read.sharedResources.empty());
    EXPECT_FALSE(read.localUsers.groups.empty());
    EXPECT_TRUE(read.location.IsZero());
    EXPECT_EQ(read.bios.romSize, 0);
    EXPECT_EQ(read.bios.date, 0);
    EXPECT_EQ(read.bios.version, "7");
    ASSERT_EQ(read.boards.size(), 3u);
    for (const auto& slot : read.boards) EXPECT_TRUE(slot == SmbSystemSlotInfo());
    EXPECT_EQ(Member(json::JSON::Load(Text(read)), "location").JSONType(), json::JSON::Class::Null);
}

}  // namespace
