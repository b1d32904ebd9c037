// The common reading rules of the inventory records, and stored documents that must give
// defaults instead of exceptions.
#include "Tests/FirstInventory/RecordSamples.h"
#include "Tests/FirstInventory/RecordTestSupport.h"

#include <clocale>
#include <functional>

using namespace Korvel::Common;
using namespace Korvel::Testing;

namespace {

class RecordReaders : public RecordTest {};

struct ReaderCase {
    std::string name;
    std::string document;
    std::function<void(const pt::ptree&)> check;
};

TEST_F(RecordReaders, ValuesListsAndNulls) {
    const std::vector<ReaderCase> cases = {
        {"number with trailing letters", R"({"speed":"12abc","size":"12abc","slotCount":"12abc"})",
         [](const pt::ptree& t) {
             EXPECT_EQ(NetworkAdapterInfo(t).speed, 0);
             EXPECT_EQ(PhysicalDiskInfo(t).size, 0);
             EXPECT_EQ(MemoryInfo(t).slotCount, 0);
         }},
        {"number stored as null", R"({"speed":null,"maxRam":null,"index":null})",
         [](const pt::ptree& t) {
             EXPECT_EQ(NetworkAdapterInfo(t).speed, 0);
             EXPECT_EQ(MemoryInfo(t).maxRam, 0u);
             EXPECT_EQ(ProcessorInfo(t).index, 0);
         }},
        {"missing keys", R"({})",
         [](const pt::ptree& t) {
             EXPECT_TRUE(NetworkAdapterInfo(t) == NetworkAdapterInfo());
             EXPECT_TRUE(OperatingSystemInfo(t) == OperatingSystemInfo());
             EXPECT_TRUE(SetupInfo(t) == SetupInfo());
             EXPECT_TRUE(ProcessorInfo(t) == ProcessorInfo());
         }},
        {"number with surrounding white space", R"({"speed":" 42 ","order":"7 "})",
         [](const pt::ptree& t) {
             EXPECT_EQ(NetworkAdapterInfo(t).speed, 42);
             EXPECT_EQ(DiskPartitionInfo(t).order, 7);
         }},
        {"unsigned field given a negative number", R"({"maxRam":"-1","vrMemorySize":"-0"})",
         [](const pt::ptree& t) { EXPECT_EQ(MemoryInfo(t).maxRam, 0u); }},
        {"flags true and 1", R"({"isDhcpEnabled":"true","populated":"1","locked":true,"hasFileSystem":1})",
         [](const pt::ptree& t) {
             EXPECT_TRUE(NetworkAdapterInfo(t).isDhcpEnabled);
             EXPECT_TRUE(ProcessorInfo(t).populated);
             EXPECT_TRUE(SetupInfo(t).chassis.locked);
             EXPECT_TRUE(DiskPartitionInfo(t).hasFileSystem);
         }},
        {"flags false, 0 and others", R"({"isDhcpEnabled":"false","populated":"0","locked":"yes","isCipher":null})",
         [](const pt::ptree& t) {
             EXPECT_FALSE(NetworkAdapterInfo(t).isDhcpEnabled);
             EXPECT_FALSE(ProcessorInfo(t).populated);
             EXPECT_FALSE(SetupInfo(t).chassis.locked);
             EXPECT_FALSE(DiskPartitionInfo(t).isCipher);
         }},
        {"texts stored as null", R"({"name":null,"model":null,"systemId":null,"erd":null})",
         [](const pt::ptree& t) {
             EXPECT_EQ(NetworkAdapterInfo(t).name, "null");
             EXPECT_EQ(PhysicalDiskInfo(t).model, "null");
             EXPECT_EQ(OperatingSystemInfo(t).name, "null");
             EXPECT_EQ(SetupInfo(t).system.id, "null");
             EXPECT_EQ(SmbPortConnectorInfo(t).erd, "null");
         }},
        {"lists stored as null", R"({"dns":null,"address":null,"partitionDisk":null,"cache":null,"features":null})",
         [](const pt::ptree& t) {
             EXPECT_TRUE(NetworkAdapterInfo(t).dns.empty());
             EXPECT_TRUE(NetworkAdapterInfo(t).address.empty());
             EXPECT_TRUE(PhysicalDiskInfo(t).partitions.empty());
             EXPECT_TRUE(ProcessorInfo(t).cache.empty());
             EXPECT_TRUE(ProcessorInfo(t).features.empty());
         }},
        {"lists stored as []", R"({"gateway":[],"logicalDisk":[],"features":[]})",
         [](const pt::ptree& t) {
             EXPECT_TRUE(NetworkAdapterInfo(t).gateway.empty());
             EXPECT_TRUE(PhysicalDiskInfo(t).logicalDisks.empty());
             EXPECT_TRUE(ProcessorInfo(t).features.empty());
         }},
        {"lists stored as scalars", R"({"winList":"10.0.0.9","partitionDisk":"x","cache":5,"features":"FPU"})",
         [](const pt::ptree& t) {
             EXPECT_TRUE(NetworkAdapterInfo(t).winList.empty());
             EXPECT_TRUE(PhysicalDiskInfo(t).partitions.empty());
             EXPECT_TRUE(ProcessorInfo(t).cache.empty());
             EXPECT_TRUE(ProcessorInfo(t).features.empty());
         }},
        {"unknown keys are ignored", R"({"name":"en0","color":"red","nested":{"a":[1,2]}})",
         [](const pt::ptree& t) { EXPECT_EQ(NetworkAdapterInfo(t).name, "en0"); }},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        entry.check(Tree(entry.document));
    }
}

/// Every record read from the tree, then written in all its forms, without an exception.
void ReadAndWriteEveryRecord(const pt::ptree& tree) {
    const auto write = [](const auto& record) { (void)static_cast<json::JSON>(record).strUgly(); };
    write(NetworkAdapterInfo(tree));
    write(OperatingSystemInfo(tree));
    write(PhysicalDiskInfo(tree));
    write(LogicalDiskInfo(tree));
    write(DiskPartitionInfo(tree));
    write(MemoryInfo(tree));
    write(SmbMemoryDeviceInfo(tree));
    write(ProcessorInfo(tree));
    write(SetupInfo(tree));
    write(SmbPortConnectorInfo(tree));
    FirstInventoryInfo inventory;
    inventory.networkAdapters.emplace_back(tree);
    inventory.disks.emplace_back(tree);
    inventory.processors.emplace_back(tree);
    inventory.memory = MemoryInfo(tree);
    inventory.setup = SetupInfo(tree);
    (void)static_cast<pt::ptree>(inventory);
    (void)static_cast<pt::ptree>(LogicalDiskInfo(tree));
    (void)static_cast<pt::ptree>(DiskPartitionInfo(tree));
    (void)static_cast<pt::ptree>(OperatingSystemInfo(tree));
}

TEST_F(RecordReaders, HostileDocumentsGiveDefaults) {
    const std::vector<std::pair<std::string, std::string>> documents = {
        {"objects where arrays belong",
         R"({"dns":{"ipAddress":"1.1.1.1"},"address":{"ipAddress":"x"},"logicalDisk":{"a":"b"},"cache":{"size":"1"},"features":{"x":"y"}})"},
        {"arrays where scalars belong", R"({"name":[1,2],"speed":[3],"size":{"a":1},"installDate":[],"systemId":{}})"},
        {"numbers beyond every width",
         R"({"speed":"99999999999999999999","slotCount":"32768","level":"128","size":"-9223372036854775809","maxRam":"18446744073709551616","installDate":"1e400"})"},
        {"nested lists of lists",
         R"({"partitionDisk":[[["deep"]]],"dns":[[{"ipAddress":"x"}]],"address":[null,[],{}]})"},
    };
    for (const auto& [name, document] : documents) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(ReadAndWriteEveryRecord(Tree(document)));
    }

    // Stored texts that are not UTF-8 (the tree is built directly: they bypass the JSON reader).
    pt::ptree bytes;
    for (const char* key : {"name", "model", "serial", "socket", "family", "bank", "erd", "systemId", "language",
                            "macAddress", "unit", "chassisTag"})
        bytes.put(key, std::string("\xFF\xFE\x80 bad \xC3"));
    bytes.add_child("features", pt::ptree()).push_back({"", pt::ptree("\xE9t\xE9")});
    EXPECT_NO_THROW(ReadAndWriteEveryRecord(bytes));
    // Nothing is lost: each byte becomes one character.
    EXPECT_EQ(OperatingSystemInfo(bytes).language.length(), 9u);
    EXPECT_EQ(ProcessorInfo(bytes).features.at(0).length(), 3u);
    EXPECT_FALSE(ProcessorInfo(bytes).model.empty());
}

TEST(RecordConversions, TextsTheCLocaleCannotHoldAreKept) {
    // Under LC_ALL=C the process's multibyte conversion refuses every byte above 127.
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    const pt::ptree stored = Tree("{\"bank\":\"B\xC3\xA4nk\",\"model\":\"Intel\xC2\xAE\",\"macAddress\":\"\xC3\xA9\"}");
    EXPECT_EQ(SmbMemoryDeviceInfo(stored).bank, wxString::FromUTF8("B\xC3\xA4nk"));
    EXPECT_EQ(NetworkAdapterInfo(stored).macAddress, wxString::FromUTF8("\xC3\xA9"));
    EXPECT_EQ(ProcessorInfo(stored).model, "Intel\xC2\xAE");
    EXPECT_EQ(Member(SmbMemoryDeviceInfo(stored), "bank").ToString(), "B\xC3\xA4nk");
    // A logical disk's own tree writes the locale's reading of its texts as UTF-8.
    LogicalDiskInfo volume;
    volume.volumeName = "Cl\xC3\xA9";
    EXPECT_EQ(static_cast<pt::ptree>(volume).get<std::string>("volumeName"), "Cl\xC3\xA9");
}

}  // namespace
