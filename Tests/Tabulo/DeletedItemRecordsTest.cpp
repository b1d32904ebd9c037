// The deleted-item records: built from a full record whose every field holds its own value, each
// writes exactly its naming keys, with the values the full record writes under the same keys.
#include "Modules/TABULO/Entities/IncrementalInventoryTabuloInfo.h"
#include "Tests/FirstInventory/RecordTestSupport.h"

#include <functional>

using namespace Korvel::Tabulo;
using namespace Korvel::Testing;

namespace {

// The record read from a tree in which every written scalar key of its JSON form holds a value of
// its own: numbers 11, 12, ..., booleans true, texts "v1 é", "v2 é", ...; lists stay empty.
template <typename Record>
Record Distinct(const Record& seed) {
    boost::property_tree::ptree tree;
    int index = 10;
    const json::JSON form = seed;
    for (const auto& [key, value] : form.ObjectRange()) {
        ++index;
        switch (value.JSONType()) {
            case json::JSON::Class::Integral:
                tree.put(key, std::to_string(index));
                break;
            case json::JSON::Class::Boolean:
                tree.put(key, "true");
                break;
            case json::JSON::Class::String:
                tree.put(key, "v" + std::to_string(index) + " \xc3\xa9");
                break;
            default:
                tree.put_child(key, boost::property_tree::ptree());
                break;
        }
    }
    return Record(tree);
}

Korvel::Common::SoftwareRegisteredInfo SeedSoftware() {
    Korvel::Common::SoftwareRegisteredInfo software;
    software.date = std::chrono::system_clock::time_point{std::chrono::seconds(1)};
    return software;
}

StoreSoftwareInfo SeedStore() {
    StoreSoftwareInfo store;
    store.programId = "seed";
    return store;
}

template <typename Deleted, typename Full>
void ExpectDeletedForm(const Full& full, const std::vector<std::string>& keys) {
    const json::JSON fullForm = full;
    const json::JSON form = Deleted(full);
    EXPECT_EQ(Keys(form), keys);
    for (const auto& key : keys) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(Member(fullForm, key).IsNull());
        EXPECT_EQ(Member(form, key).strUgly(), Member(fullForm, key).strUgly());
    }
}

TEST(DeletedItemRecordsTest, EachRecordWritesItsNamingKeysAsTheFullRecordDoes) {
    const std::vector<std::pair<std::string, std::function<void()>>> cases{
        {"cdrom",
         [] {
             ExpectDeletedForm<CdromDeletedInfo>(Distinct(CdromInfo()),
                                                 {"manufacturer", "mediaType", "model", "pnpDeviceId", "serial"});
         }},
        {"features", [] { ExpectDeletedForm<FeaturesDeletedInfo>(Distinct(FeaturesInfo()), {"version"}); }},
        {"drivers",
         [] {
             ExpectDeletedForm<HardwareDeletedInfo>(Distinct(HardwareInfo()),
                                                    {"manufacturer", "name", "pnpDeviceId", "type"});
         }},
        {"keyboard",
         [] {
             ExpectDeletedForm<KeyboardDeletedInfo>(Distinct(KeyboardInfo()),
                                                    {"description", "manufacturer", "pnpDeviceId"});
         }},
        {"group",
         [] { ExpectDeletedForm<LocalUserDeletedGroupInfo>(Distinct(LocalUserInfo::GroupSettings()), {"name"}); }},
        {"user",
         [] { ExpectDeletedForm<LocalUserDeletedUserInfo>(Distinct(LocalUserInfo::UserSettings()), {"userName"}); }},
        {"displays",
         [] {
             ExpectDeletedForm<MonitorDeletedInfo>(Distinct(MonitorInfo()),
                                                   {"manufacturer", "model", "name", "serial"});
         }},
        {"networkAdapter",
         [] {
             ExpectDeletedForm<NetworkAdapterDeletedInfo>(Distinct(Korvel::Common::NetworkAdapterInfo()),
                                                          {"manufacturer", "name", "type"});
         }},
        {"unitMappings",
         [] {
             ExpectDeletedForm<NetworkDriveDeletedInfo>(Distinct(NetworkDriveInfo()), {"path", "unit"});
         }},
        {"disk",
         [] {
             ExpectDeletedForm<PhysicalDiskDeletedInfo>(
                 Distinct(Korvel::Common::PhysicalDiskInfo()),
                 {"manufacturer", "mediaType", "model", "pnpDeviceId", "serial"});
         }},
        {"printer",
         [] {
             ExpectDeletedForm<PrinterDeletedInfo>(Distinct(PrinterInfo()), {"driverName", "manufacturer", "name"});
         }},
        {"processorSlot",
         [] {
             ExpectDeletedForm<ProcessorDeletedInfo>(Distinct(Korvel::Common::ProcessorInfo()),
                                                     {"index", "manufacturer", "model"});
         }},
        {"startupCommand",
         [] {
             ExpectDeletedForm<RunCommandDeletedInfo>(Distinct(RunCommandInfo()), {"command", "name", "path"});
         }},
        {"service",
         [] {
             ExpectDeletedForm<ServiceDeletedInfo>(Distinct(ServiceInfo()), {"displayName", "name"});
         }},
        {"sharedResources",
         [] { ExpectDeletedForm<SharedResourceDeletedInfo>(Distinct(SharedResourceInfo()), {"name"}); }},
        {"memorySlot",
         [] {
             ExpectDeletedForm<SmbMemoryDeviceDeletedInfo>(Distinct(Korvel::Common::SmbMemoryDeviceInfo()),
                                                           {"manufacturer", "model", "name", "serial"});
         }},
        {"portConnectors",
         [] {
             ExpectDeletedForm<SmbPortConnectorDeletedInfo>(Distinct(Korvel::Common::SmbPortConnectorInfo()),
                                                            {"erd", "name", "type"});
         }},
        {"boards", [] { ExpectDeletedForm<SmbSystemSlotDeletedInfo>(Distinct(SmbSystemSlotInfo()), {"slotId"}); }},
        {"software",
         [] {
             ExpectDeletedForm<SoftwareDeletedInfo>(Distinct(SeedSoftware()),
                                                    {"name", "productCode", "softwareKey", "version"});
         }},
        {"storeSoftware",
         [] {
             ExpectDeletedForm<StoreSoftwareDeletedInfo>(Distinct(SeedStore()), {"name", "programId", "version"});
         }},
        {"videoCards",
         [] {
             ExpectDeletedForm<VideoDeletedInfo>(Distinct(VideoInfo()), {"driverName", "manufacturer", "name"});
         }},
    };
    ASSERT_EQ(cases.size(), 21u);
    for (const auto& [section, check] : cases) {
        SCOPED_TRACE(section);
        check();
    }
}

TEST(DeletedItemRecordsTest, EmptyAndZeroFieldsAreStillWritten) {
    PrinterInfo printer;
    printer.name = "Office";
    printer.manufacturer = "Acme";
    EXPECT_EQ(static_cast<json::JSON>(PrinterDeletedInfo(printer)).strUgly(),
              "{\"driverName\":\"\",\"manufacturer\":\"Acme\",\"name\":\"Office\"}");
    SmbSystemSlotInfo slot;
    slot.slotId = -1;
    EXPECT_EQ(static_cast<json::JSON>(SmbSystemSlotDeletedInfo(slot)).strUgly(), "{\"slotId\":-1}");
    Korvel::Common::ProcessorInfo processor;
    processor.model = "M1";
    EXPECT_EQ(static_cast<json::JSON>(ProcessorDeletedInfo(processor)).strUgly(),
              "{\"index\":0,\"manufacturer\":\"\",\"model\":\"M1\"}");
    Korvel::Common::SmbMemoryDeviceInfo module;
    module.bank = "BANK 0";
    module.handler = "0x0010";
    module.name = "DIMM0";
    EXPECT_EQ(static_cast<json::JSON>(SmbMemoryDeviceDeletedInfo(module)).strUgly(),
              "{\"manufacturer\":\"\",\"model\":\"\",\"name\":\"DIMM0\",\"serial\":\"\"}");
    StoreSoftwareInfo store;
    store.name = wxString::FromUTF8(
        "Caf\xc3\xa9 \xc3\x9c"
        "ber");
    store.programId = "p";
    const StoreSoftwareDeletedInfo deleted(store);
    EXPECT_EQ(deleted.name,
              "Caf\xc3\xa9 \xc3\x9c"
              "ber");
    EXPECT_EQ(static_cast<json::JSON>(deleted).strUgly(),
              "{\"name\":\"Caf\xc3\xa9 \xc3\x9c"
              "ber\",\"programId\":\"p\",\"version\":\"\"}");
}

}  // namespace
