// The incremental document and the comparison that fills it: the Part's cases over services, the
// document's shape, an oracle of plain nested scans on random sections, the index keys against
// HasSameKey, and an unchanged machine read back from its own document.
#include "Base/Common/Util/WxStringFunctions.h"
#include "Modules/TABULO/IncrementalInventory/TabuloIncrementalInventory.h"
#include "Tests/FirstInventory/RecordTestSupport.h"
#include "Tests/Tabulo/InventorySample.h"

#include <cctype>
#include <functional>
#include <random>
#include <type_traits>

using namespace Korvel::Tabulo;
using namespace Korvel::Testing;

namespace {

ServiceInfo Svc(const char* name, const char* state = "Running") {
    ServiceInfo service;
    service.name = name;
    service.state = state;
    return service;
}

std::vector<std::string> Names(const std::list<ServiceInfo>& services) {
    std::vector<std::string> names;
    for (const auto& service : services) names.push_back(ToUtf8(service.name) + ":" + ToUtf8(service.state));
    return names;
}

std::vector<std::string> Names(const std::list<ServiceDeletedInfo>& services) {
    std::vector<std::string> names;
    for (const auto& service : services) names.push_back(ToUtf8(service.name));
    return names;
}

std::unique_ptr<InventoryTabuloInfo> Compare(const InventoryTabuloInfo& previous, const InventoryTabuloInfo& current) {
    return TabuloIncrementalInventory(std::make_unique<InventoryTabuloInfo>(previous),
                                      std::make_unique<InventoryTabuloInfo>(current))
        .GenerateIncrementalInventoryTabulo();
}

const IncrementalInventoryTabuloInfo& Incremental(const std::unique_ptr<InventoryTabuloInfo>& result) {
    return dynamic_cast<const IncrementalInventoryTabuloInfo&>(*result);
}

std::string Text(const std::unique_ptr<InventoryTabuloInfo>& result) {
    return static_cast<json::JSON>(*result).strUgly();
}

TEST(IncrementalInventoryTest, ServicesAreMatchedByIdentityAsTheScansWould) {
    struct Case {
        std::string name;
        std::list<ServiceInfo> previous, current;
        std::vector<std::string> created, deleted, updated;
    };
    const std::vector<Case> cases{
        {"equal", {Svc("a"), Svc("b")}, {Svc("a"), Svc("b")}, {}, {}, {}},
        {"previous empty", {}, {Svc("c"), Svc("a"), Svc("b")}, {"c:Running", "a:Running", "b:Running"}, {}, {}},
        {"current empty", {Svc("c"), Svc("a"), Svc("b")}, {}, {}, {"c", "a", "b"}, {}},
        {"moved", {Svc("a"), Svc("b")}, {Svc("b"), Svc("a")}, {}, {}, {}},
        {"one field", {Svc("a"), Svc("b")}, {Svc("a"), Svc("b", "Stopped")}, {}, {}, {"b:Stopped"}},
        {"first previous differs", {Svc("a", "Stopped"), Svc("a")}, {Svc("a")}, {}, {}, {"a:Running"}},
        {"two current", {Svc("a")}, {Svc("a", "Stopped"), Svc("a"), Svc("a", "Off")}, {}, {}, {"a:Stopped", "a:Off"}},
        {"two current, none before", {}, {Svc("a"), Svc("a")}, {"a:Running", "a:Running"}, {}, {}},
        {"two previous gone", {Svc("a"), Svc("a", "Stopped")}, {Svc("b")}, {"b:Running"}, {"a", "a"}, {}},
        {"renamed", {Svc("a")}, {Svc("A")}, {"A:Running"}, {"a"}, {}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        InventoryTabuloInfo previous;
        previous.service = entry.previous;
        previous.device.name = "old";
        InventoryTabuloInfo current;
        current.service = entry.current;
        current.device.name = "mac";
        current.device.assetDate = 1700000000000;
        // The comparison keeps the documents it was handed: they are looked at while it still holds them.
        auto handedPrevious = std::make_unique<InventoryTabuloInfo>(previous);
        auto handedCurrent = std::make_unique<InventoryTabuloInfo>(current);
        const InventoryTabuloInfo& received = *handedCurrent;
        const InventoryTabuloInfo& receivedPrevious = *handedPrevious;
        const TabuloIncrementalInventory comparison(std::move(handedPrevious), std::move(handedCurrent));
        const auto result = comparison.GenerateIncrementalInventoryTabulo();
        const auto& incremental = Incremental(result);
        EXPECT_EQ(Names(incremental.service), entry.created);
        EXPECT_EQ(Names(incremental.deleted.service), entry.deleted);
        EXPECT_EQ(Names(incremental.updated.service), entry.updated);
        EXPECT_EQ(static_cast<json::JSON>(incremental.device).strUgly(),
                  static_cast<json::JSON>(current.device).strUgly());
        EXPECT_EQ(Text(result) == "null", entry.created.empty() && entry.deleted.empty() && entry.updated.empty());
        // The documents handed to the comparison are not changed by it.
        EXPECT_EQ(Names(received.service), Names(entry.current));
        EXPECT_EQ(Names(receivedPrevious.service), Names(entry.previous));
    }
}

TEST(IncrementalInventoryTest, SingleRecordsAndTheDevice) {
    InventoryTabuloInfo previous = SampleInventory(5, 3);
    InventoryTabuloInfo current = previous;
    current.os.version = "14.2";
    current.device.guid = "other";
    const auto result = Compare(previous, current);
    const auto& incremental = Incremental(result);
    ASSERT_TRUE(incremental.updated.os);
    EXPECT_EQ(incremental.updated.os->version, "14.2");
    EXPECT_FALSE(incremental.updated.bios || incremental.updated.location || incremental.updated.memory ||
                 incremental.updated.setup || incremental.updated.agentConfiguration);
    EXPECT_TRUE(incremental.os == Korvel::Common::OperatingSystemInfo());  // inherited singles keep defaults
    EXPECT_TRUE(incremental.location.IsZero());
    const json::JSON document = json::JSON::Load(Text(result));
    EXPECT_TRUE(Member(document, "create").IsNull());
    EXPECT_TRUE(Member(document, "delete").IsNull());
    EXPECT_EQ(Keys(Member(document, "update")), std::vector<std::string>{"os"});
    EXPECT_EQ(Member(Member(document, "device"), "guid").ToString(), "other");

    // A memory device is identified by bank, handle and name together: another bank is another device.
    InventoryTabuloInfo rebanked = previous;
    rebanked.memorySlot.front().bank = "BANK 9";
    const auto banks = Compare(previous, rebanked);
    EXPECT_EQ(Incremental(banks).memorySlot.size(), 1u);
    EXPECT_EQ(Incremental(banks).deleted.memorySlot.size(), 1u);
    EXPECT_TRUE(Incremental(banks).updated.memorySlot.empty());

    InventoryTabuloInfo zero;
    EXPECT_EQ(Text(Compare(zero, zero)), "null");
    InventoryTabuloInfo moved = zero;
    moved.location.latitude = 1.5;
    const json::JSON toZero = json::JSON::Load(Text(Compare(moved, zero)));
    EXPECT_EQ(Member(Member(toZero, "update"), "location").strUgly(),
              "{\"acceleration\":0,\"height\":0,\"latitude\":0,\"longitude\":0}");
}

TEST(IncrementalInventoryTest, DocumentShape) {
    IncrementalInventoryTabuloInfo empty;
    empty.device.name = "mac";
    EXPECT_TRUE(static_cast<json::JSON>(empty).IsNull());

    IncrementalInventoryTabuloInfo removed;
    PrinterInfo printer;
    printer.name = "Office";
    printer.manufacturer = "Acme";
    removed.deleted.printer.emplace_back(printer);
    const std::string device = static_cast<json::JSON>(removed.device).strUgly();
    EXPECT_EQ(static_cast<json::JSON>(removed).strUgly(),
              "{\"create\":null,\"delete\":{\"printer\":[{\"driverName\":\"\",\"manufacturer\":\"Acme\","
              "\"name\":\"Office\"}]},\"device\":" +
                  device + ",\"update\":null}");

    IncrementalInventoryTabuloInfo storeOnly;
    storeOnly.storeSoftware.emplace_back();
    EXPECT_EQ(static_cast<json::JSON>(storeOnly.CreateInventorySection()).strUgly(), "{\"storeSoftware\":null}");
    EXPECT_FALSE(static_cast<json::JSON>(storeOnly).IsNull());

    IncrementalInventoryTabuloInfo modules;
    Korvel::Common::SmbMemoryDeviceInfo module;
    module.bank = "BANK 0";
    modules.memorySlot.push_back(module);
    modules.deleted.memorySlot.emplace_back(module);
    modules.updated.memorySlot.push_back(module);
    modules.updated.memory = Korvel::Common::MemoryInfo();
    modules.updated.printer.push_back(printer);
    modules.updated.processorSlot.emplace_back();
    modules.updated.startupCommand.emplace_back();
    modules.updated.storeSoftware.push_back(StoreSoftwareInfo());
    const std::string text = static_cast<json::JSON>(modules).strUgly();
    const json::JSON document = json::JSON::Load(text);
    for (const char* part : {"create", "delete", "update"})
        EXPECT_TRUE(Member(document, part).hasKey("memorySlot")) << part;
    EXPECT_EQ(Keys(Member(document, "update")),
              (std::vector<std::string>{"memory", "memorySlot", "printer", "processorSlot", "startupCommand",
                                        "storeSoftware"}));
    EXPECT_EQ(text.find("[]"), std::string::npos) << text;
}

// The Part's nested scans, written plainly, as the oracle of the index.
template <typename Items, typename Deleted>
void ScanItems(Items& created, Deleted& deleted, Items& updated, const Items& previous, const Items& current) {
    for (const auto& old : previous) {
        bool found = false;
        for (const auto& now : current)
            if (now.HasSameKey(old)) {
                found = true;
                break;
            }
        if (!found) deleted.emplace_back(old);
    }
    for (const auto& now : current) {
        const typename Items::value_type* match = nullptr;
        for (const auto& old : previous)
            if (now.HasSameKey(old)) {
                match = &old;
                break;
            }
        if (!match)
            created.push_back(now);
        else if (now != *match)
            updated.push_back(now);
    }
}

template <typename Items, typename Deleted>
void ExpectSameAsScans(const Items& previous, const Items& current) {
    Items created, updated, scanCreated, scanUpdated;
    Deleted deleted, scanDeleted;
    GetItems(created, deleted, updated, previous, current);
    ScanItems(scanCreated, scanDeleted, scanUpdated, previous, current);
    const auto texts = [](const auto& items) {
        std::vector<std::string> out;
        for (const auto& item : items) out.push_back(static_cast<json::JSON>(item).strUgly());
        return out;
    };
    EXPECT_EQ(texts(created), texts(scanCreated));
    EXPECT_EQ(texts(deleted), texts(scanDeleted));
    EXPECT_EQ(texts(updated), texts(scanUpdated));
}

TEST(IncrementalInventoryTest, IndexGivesWhatTheNestedScansGive) {
    std::mt19937 random(20261216);
    const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
    const auto letter = [&](const char* alphabet) { return std::string(1, alphabet[pick(3)]); };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::vector<Korvel::Common::SoftwareRegisteredInfo> softwarePrevious, softwareCurrent;
        std::list<Korvel::Common::SmbMemoryDeviceInfo> modulesPrevious, modulesCurrent;
        std::list<ServiceInfo> servicesPrevious, servicesCurrent;
        for (auto* side : {&softwarePrevious, &softwareCurrent})
            for (int i = pick(201); i > 0; --i) {
                Korvel::Common::SoftwareRegisteredInfo software;
                software.softwareKey = letter("abc") + letter("xyz");
                software.version = letter("123");
                software.userKey = letter("uv");
                software.date = std::chrono::system_clock::time_point{std::chrono::seconds(pick(2))};
                side->push_back(software);
            }
        for (auto* side : {&modulesPrevious, &modulesCurrent})
            for (int i = pick(40); i > 0; --i) {
                Korvel::Common::SmbMemoryDeviceInfo module;
                module.bank = letter("ab");
                module.handler = letter("ab");
                module.name = letter("aA");
                module.size = pick(2);
                side->push_back(module);
            }
        for (auto* side : {&servicesPrevious, &servicesCurrent})
            for (int i = pick(60); i > 0; --i) side->push_back(Svc(letter("abc").c_str(), pick(2) ? "Running" : "Off"));
        ExpectSameAsScans<decltype(softwarePrevious), std::vector<SoftwareDeletedInfo>>(softwarePrevious,
                                                                                        softwareCurrent);
        ExpectSameAsScans<decltype(modulesPrevious), std::list<SmbMemoryDeviceDeletedInfo>>(modulesPrevious,
                                                                                            modulesCurrent);
        ExpectSameAsScans<decltype(servicesPrevious), std::list<ServiceDeletedInfo>>(servicesPrevious, servicesCurrent);
    }
}

// The index key of every list record is equal exactly when HasSameKey is true: on a change of one
// identity field, of its letter case only, and of a field outside the identity.
template <typename Record>
void ExpectKeyAgreement(const Record& base, const std::vector<std::function<void(Record&)>>& changes) {
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        Record other = base;
        changes[i](other);
        const bool sameKey = IdentityKeys::KeyOf(base) == IdentityKeys::KeyOf(other);
        EXPECT_EQ(sameKey, base.HasSameKey(other));
        EXPECT_EQ(sameKey, other.HasSameKey(base));
        if (sameKey) {
            EXPECT_EQ(IdentityKeys::Hash{}(IdentityKeys::KeyOf(base)),
                      IdentityKeys::Hash{}(IdentityKeys::KeyOf(other)));
        }
    }
}

wxString Upper(const wxString& text) { return text.Upper(); }
wxString Lower(const wxString& text) { return text.Lower(); }
std::string Upper(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
std::string Lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

template <typename Record, typename Text>
void ExpectTextKey(const Record& base, Text Record::*key, std::type_identity_t<std::function<void(Record&)>> outside) {
    ExpectKeyAgreement<Record>(base, {[key](Record& r) { r.*key += "x"; }, [key](Record& r) { r.*key = Upper(r.*key); },
                                      [key](Record& r) { r.*key = Lower(r.*key); }, outside});
}

TEST(IncrementalInventoryTest, IndexKeysAgreeWithHasSameKey) {
    const InventoryTabuloInfo s = SampleInventory(1, 1);
    ExpectTextKey(s.cdrom.front(), &CdromInfo::pnpDeviceId, [](CdromInfo& r) { r.serial += "x"; });
    ExpectTextKey(s.drivers.front(), &HardwareInfo::pnpDeviceId, [](HardwareInfo& r) { r.name += "x"; });
    ExpectTextKey(s.keyboard.front(), &KeyboardInfo::pnpDeviceId, [](KeyboardInfo& r) { r.type += "x"; });
    ExpectTextKey(s.displays.front(), &MonitorInfo::model, [](MonitorInfo& r) { r.serial += "x"; });
    ExpectTextKey(s.features.front(), &FeaturesInfo::version, [](FeaturesInfo& r) { r.name += "x"; });
    ExpectTextKey(s.localUsers.groups.front(), &LocalUserInfo::GroupSettings::name,
                  [](LocalUserInfo::GroupSettings& r) { r.description += "x"; });
    ExpectTextKey(s.localUsers.users.front(), &LocalUserInfo::UserSettings::userName,
                  [](LocalUserInfo::UserSettings& r) { r.locked = !r.locked; });
    ExpectTextKey(s.service.front(), &ServiceInfo::name, [](ServiceInfo& r) { r.state += "x"; });
    ExpectTextKey(s.startupCommand.front(), &RunCommandInfo::name, [](RunCommandInfo& r) { r.path += "x"; });
    ExpectTextKey(s.printer.front(), &PrinterInfo::name, [](PrinterInfo& r) { r.port += "x"; });
    ExpectTextKey(s.sharedResources.front(), &SharedResourceInfo::name, [](SharedResourceInfo& r) { r.path += "x"; });
    ExpectTextKey(s.storeSoftware.front(), &StoreSoftwareInfo::programId,
                  [](StoreSoftwareInfo& r) { r.version += "x"; });
    ExpectTextKey(s.videoCards.front(), &VideoInfo::name, [](VideoInfo& r) { r.size += 1; });
    ExpectTextKey(s.unitMappings.front(), &NetworkDriveInfo::unit, [](NetworkDriveInfo& r) { r.id = 9; });
    ExpectTextKey(s.networkAdapter.front(), &Korvel::Common::NetworkAdapterInfo::name,
                  [](Korvel::Common::NetworkAdapterInfo& r) { r.speed += 1; });
    ExpectTextKey(s.disk.front(), &Korvel::Common::PhysicalDiskInfo::pnpDeviceId,
                  [](Korvel::Common::PhysicalDiskInfo& r) { r.size += 1; });
    ExpectTextKey(s.processorSlot.front(), &Korvel::Common::ProcessorInfo::model,
                  [](Korvel::Common::ProcessorInfo& r) { r.index += 1; });
    ExpectTextKey(s.software.front(), &Korvel::Common::SoftwareRegisteredInfo::softwareKey,
                  [](Korvel::Common::SoftwareRegisteredInfo& r) { r.version += "x"; });
    ExpectTextKey(s.portConnectors.front(), &Korvel::Common::SmbPortConnectorInfo::erd,
                  [](Korvel::Common::SmbPortConnectorInfo& r) { r.name += "x"; });
    using Module = Korvel::Common::SmbMemoryDeviceInfo;
    for (auto key : {&Module::bank, &Module::handler, &Module::name})
        ExpectTextKey(s.memorySlot.front(), key, [](Module& r) { r.size += 1; });
    ExpectKeyAgreement<SmbSystemSlotInfo>(s.boards.front(), {[](SmbSystemSlotInfo& r) { r.slotId += 1; },
                                                             [](SmbSystemSlotInfo& r) { r.slotId = -r.slotId; },
                                                             [](SmbSystemSlotInfo& r) { r.name += "x"; }});
}

TEST(IncrementalInventoryTest, AnUnchangedMachineReadBackGivesNothing) {
    const InventoryTabuloInfo current = SampleInventory(50, 20);
    const InventoryTabuloInfo previous(Tree(static_cast<json::JSON>(current).strUgly()));
    const auto result = Compare(previous, current);
    EXPECT_EQ(Text(result), "null");
}

}  // namespace
