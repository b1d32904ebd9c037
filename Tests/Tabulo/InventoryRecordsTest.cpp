// The section records of the asset-inventory document: record -> JSON -> strUgly -> read_json ->
// tree constructor gives the record back (so an unchanged machine reports no update), with the
// exceptions the document format has, each checked as an exception.
#include "Modules/TABULO/Entities/InventoryTabuloInfo.h"
#include "Tests/FirstInventory/RecordTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace Korvel::Tabulo;
using namespace Korvel::Testing;

namespace {

/// The record's JSON form read back, with the text it went through for the failure message.
template <typename Record>
void ExpectRoundTrip(const Record& record) {
    const std::string text = static_cast<json::JSON>(record).strUgly();
    const Record back = RoundTrip(record);
    EXPECT_TRUE(back == record) << text << "\n" << static_cast<json::JSON>(back).strUgly();
    EXPECT_FALSE(back != record) << text;
}

/// A record read from a JSON text.
template <typename Record>
Record Read(const std::string& text) {
    return Record(Tree(text));
}

std::vector<std::string> Sorted(std::vector<std::string> keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
}

StoreSoftwareInfo ShopApp(const wxString& programId) {
    StoreSoftwareInfo store;
    store.programId = programId;
    store.name = wxString::FromUTF8("Äpp");
    store.date = StoreSoftwareInfo::TimePoint(std::chrono::milliseconds(1700000000123));
    store.languages = {"en", "fr"};
    store.patch = true;
    return store;
}

TEST(InventoryRecordsTest, EachRecordWritesExactlyItsKeys) {
    LocalUserInfo::GroupSettings group;
    LocalUserInfo::UserSettings user;
    const std::vector<std::tuple<std::string, json::JSON, std::vector<std::string>>> cases{
        {"device",
         DeviceInfo(),
         {"alias", "assetDate", "description", "domain", "guid", "name", "server", "type", "userName", "workGroup"}},
        {"agentConfiguration", ConfigurationInfo(), {"agentVersion", "profileId"}},
        {"features", FeaturesInfo(), {"name", "version"}},
        {"cdrom",
         CdromInfo(),
         {"busType", "features", "logicalDisk", "manufacturer", "mediaType", "model", "pnpDeviceId", "serial"}},
        {"drivers", HardwareInfo(), {"driverError", "manufacturer", "name", "pnpDeviceId", "state", "type"}},
        {"keyboard",
         KeyboardInfo(),
         {"country", "description", "language", "layout", "manufacturer", "pnpDeviceId", "type"}},
        {"displays", MonitorInfo(), {"date", "manufacturer", "model", "name", "revision", "serial"}},
        {"group", group, {"description", "group", "name", "user"}},
        {"user",
         user,
         {"description", "enabled", "fullUserName", "locked", "passwordChange", "passwordExpire", "passwordRequired",
          "userName"}},
        {"service", ServiceInfo(), {"command", "description", "displayName", "name", "startupMode", "state"}},
        {"startupCommand", RunCommandInfo(), {"command", "name", "path", "type"}},
        {"printer", PrinterInfo(), {"description", "driverName", "manufacturer", "name", "port"}},
        {"unitMappings", NetworkDriveInfo(), {"path", "server", "unit"}},
        {"sharedResources", SharedResourceInfo(), {"description", "name", "path", "permissions", "type"}},
        {"storeSoftware",
         ShopApp("id"),
         {"architecture", "date", "display", "installPath", "languages", "manufacturer", "name", "patch", "programId",
          "systemComponent", "uninstallString", "version"}},
        {"bios", SmBiosInfo(), {"date", "manufacturer", "romSize", "version"}},
        {"boards", SmbSystemSlotInfo(), {"description", "name", "slotId", "type"}},
        {"location", GeoLocationPoint(), {"acceleration", "height", "latitude", "longitude"}},
        {"videoCards",
         VideoInfo(),
         {"chipset", "dac", "date", "driverName", "manufacturer", "name", "size", "version", "versionBios"}},
    };
    for (const auto& [section, form, keys] : cases) {
        SCOPED_TRACE(section);
        EXPECT_EQ(form.JSONType(), json::JSON::Class::Object);
        EXPECT_EQ(Keys(form), Sorted(keys));
    }
}

TEST(InventoryRecordsTest, DeviceWritesNumbersAndAnEmptyServer) {
    DeviceInfo device;
    device.assetDate = 1700000000123;
    device.type = 2;
    device.name = "mac";
    EXPECT_EQ(static_cast<json::JSON>(device).strUgly(),
              "{\"alias\":\"\",\"assetDate\":1700000000123,\"description\":\"\",\"domain\":\"\",\"guid\":\"\","
              "\"name\":\"mac\",\"server\":\"\",\"type\":2,\"userName\":\"\",\"workGroup\":\"\"}");
}

// Texts go through ToUtf8 and back through the 8-bit fallback reader in both locales the agent runs
// under: the tests' C.UTF-8 and the service's C.
class RecordRoundTripTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr); }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

const wxString kText = wxString::FromUTF8("Ünïcode \"q\" \\ «x»");

TEST_P(RecordRoundTripTest, FilledRecordsComeBackEqual) {
    ConfigurationInfo configuration;
    configuration.profile = -7;
    configuration.agentVersion = kText;
    ExpectRoundTrip(configuration);
    FeaturesInfo feature;
    feature.version = "1.0";
    feature.name = kText;
    ExpectRoundTrip(feature);

    CdromInfo drive;
    drive.busType = "SATA";
    drive.manufacturer = kText;
    drive.model = wxString::FromUTF8("Lecteur é");
    drive.pnpDeviceId = "/dev/disk3";
    drive.features = {"DVD-ROM", "CD-ROM"};
    Korvel::Common::LogicalDiskInfo medium;
    medium.mountPoint = "/Volumes/Disk";
    medium.totalSpace = 650000000;
    drive.logicalDisk = {medium};
    ExpectRoundTrip(drive);
    ExpectRoundTrip(CdromInfo());

    HardwareInfo usb;
    usb.pnpDeviceId = "0x14100000";
    usb.name = kText;
    usb.driverError = "none";
    ExpectRoundTrip(usb);
    KeyboardInfo keyboard;
    keyboard.pnpDeviceId = "0x0250";
    keyboard.layout = keyboard.language = wxString::FromUTF8("Français");
    keyboard.country = "FR";
    ExpectRoundTrip(keyboard);
    MonitorInfo display;
    display.model = "APPa034";
    display.name = kText;
    display.date = 1609459200;
    display.revision = "1.4";
    ExpectRoundTrip(display);

    LocalUserInfo::GroupSettings group;
    group.name = "staff";
    group.description = kText;
    group.user = {"alice", wxString::FromUTF8("josé")};
    group.group = {"admin"};
    ExpectRoundTrip(group);
    ExpectRoundTrip(LocalUserInfo::GroupSettings());
    LocalUserInfo::UserSettings user;
    user.userName = wxString::FromUTF8("josé");
    user.fullUserName = kText;
    user.enabled = user.passwordRequired = true;
    ExpectRoundTrip(user);
    user.enabled = user.locked = false;
    user.passwordChange = user.passwordExpire = true;
    ExpectRoundTrip(user);

    ServiceInfo service;
    service.name = "com.example.daemon";
    service.displayName = kText;
    service.command = "/usr/libexec/d";
    service.startupMode = "Enabled";
    service.state = "Running";
    service.description = "d";
    ExpectRoundTrip(service);
    RunCommandInfo command;
    command.name = "login";
    command.command = kText;
    command.type = "LoginItem";
    command.path = "/Library";
    ExpectRoundTrip(command);
    PrinterInfo printer;
    printer.name = "Imprimante";
    printer.port = "ipp://p.local/ipp/print";
    printer.driverName = kText;
    ExpectRoundTrip(printer);

    NetworkDriveInfo mapped;
    mapped.unit = "/Volumes/share";
    mapped.path = "//server/share é";
    mapped.server = "server";
    ExpectRoundTrip(mapped);

    SharedResourceInfo share;
    share.name = "Partage";
    share.path = kText;
    PermissionInfo permission;
    permission.user = "everyone";
    permission.type = "allow";
    permission.access = "read";
    share.permissions = {permission, permission};
    share.permissions.back().user = "staff";
    ExpectRoundTrip(share);
    share.permissions.clear();
    ExpectRoundTrip(share);

    ExpectRoundTrip(ShopApp(kText));
    SmBiosInfo bios;
    bios.version = kText;
    bios.date = 1695168000;
    bios.romSize = 16777216;
    ExpectRoundTrip(bios);
    SmbSystemSlotInfo slot;
    slot.slotId = -1;
    slot.name = kText;
    ExpectRoundTrip(slot);
    VideoInfo video;
    video.name = video.chipset = kText;
    video.size = 1610612736;
    video.date = 86400;
    ExpectRoundTrip(video);
    GeoLocationPoint point;
    point.latitude = 40.7128;
    point.longitude = -74.006;
    point.height = 10.5;
    point.acceleration = 0.25;
    ExpectRoundTrip(point);
}

INSTANTIATE_TEST_SUITE_P(Locales, RecordRoundTripTest, ::testing::Values("C.UTF-8", "C"),
                         [](const auto& info) { return std::string(info.param) == "C" ? "C" : "CUtf8"; });

TEST(InventoryRecordsTest, DatesAreSecondsWrittenAsMilliseconds) {
    SmBiosInfo bios;
    bios.date = 1695168000;
    MonitorInfo display;
    display.date = 1695168000;
    VideoInfo video;
    video.date = 1695168000;
    for (const json::JSON& form :
         {static_cast<json::JSON>(bios), static_cast<json::JSON>(display), static_cast<json::JSON>(video)}) {
        EXPECT_EQ(Member(form, "date").JSONType(), json::JSON::Class::Integral);
        EXPECT_EQ(Member(form, "date").ToInt(), 1695168000000);
    }
    const std::vector<std::pair<std::string, std::int64_t>> reads{
        {"1500", 1}, {"-1500", -1}, {"\"x\"", 0}, {"999", 0}, {"null", 0}, {"1695168000999", 1695168000}};
    for (const auto& [text, seconds] : reads) {
        SCOPED_TRACE(text);
        const std::string element = "{\"date\":" + text + "}";
        EXPECT_EQ(Read<SmBiosInfo>(element).date, seconds);
        EXPECT_EQ(Read<MonitorInfo>(element).date, seconds);
        EXPECT_EQ(Read<VideoInfo>(element).date, seconds);
    }
}

TEST(InventoryRecordsTest, StoreDateKeepsMillisecondsAndLosesTheRest) {
    const StoreSoftwareInfo store = Read<StoreSoftwareInfo>("{\"programId\":\"p\",\"date\":1700000000123}");
    EXPECT_EQ(store.date.time_since_epoch(), std::chrono::milliseconds(1700000000123));
    EXPECT_EQ(Member(static_cast<json::JSON>(store), "date").ToInt(), 1700000000123);
    StoreSoftwareInfo fine = store;
    fine.date += std::chrono::microseconds(456);
    EXPECT_EQ(Member(static_cast<json::JSON>(fine), "date").ToInt(), 1700000000123);
    EXPECT_TRUE(RoundTrip(fine) != fine);
    EXPECT_EQ(Read<StoreSoftwareInfo>("{\"date\":\"9223372036854775807\"}").date.time_since_epoch().count(), 0);
}

TEST(InventoryRecordsTest, NumbersKeepTheirWidths) {
    SmBiosInfo bios;
    bios.romSize = 16777216;
    EXPECT_EQ(RoundTrip(bios).romSize, 16777216);
    EXPECT_EQ(Read<SmBiosInfo>("{\"romSize\":2147483648}").romSize, 0);
    EXPECT_EQ(Read<SmBiosInfo>("{\"romSize\":\"big\"}").romSize, 0);
    SmbSystemSlotInfo slot;
    slot.slotId = -1;
    EXPECT_EQ(Member(static_cast<json::JSON>(slot), "slotId").ToInt(), -1);
    EXPECT_EQ(RoundTrip(slot).slotId, -1);
    VideoInfo video;
    video.size = 1610612736;
    EXPECT_NE(static_cast<json::JSON>(video).strUgly().find("\"size\":1610612736"), std::string::npos);
    EXPECT_EQ(RoundTrip(video).size, 1610612736u);
    EXPECT_EQ(Read<VideoInfo>("{\"size\":-1}").size, 0u);
    EXPECT_EQ(Read<ConfigurationInfo>("{\"profileId\":\"x\"}").profile, 0);
    EXPECT_TRUE(Read<ConfigurationInfo>("{\"profileId\":3}").agentVersion.empty());
}

TEST(InventoryRecordsTest, OpticalDriveFeaturesAreASortedSet) {
    CdromInfo drive;
    for (const char* feature : {"DVD-ROM", "CD-ROM", "DVD-ROM"}) drive.features.insert(feature);
    EXPECT_EQ(Member(static_cast<json::JSON>(drive), "features").strUgly(), "[\"CD-ROM\",\"DVD-ROM\"]");
    CdromInfo other = drive;
    other.features = {"CD-ROM", "DVD-ROM"};
    EXPECT_TRUE(drive == other);

    const json::JSON empty = CdromInfo();
    EXPECT_TRUE(Member(empty, "logicalDisk").IsNull());
    EXPECT_TRUE(Member(empty, "features").IsNull());
    const CdromInfo back = RoundTrip(CdromInfo());
    EXPECT_TRUE(back.logicalDisk.empty() && back.features.empty());

    Korvel::Common::LogicalDiskInfo a;
    a.mountPoint = "/a";
    Korvel::Common::LogicalDiskInfo b;
    b.mountPoint = "/b";
    CdromInfo ab;
    ab.logicalDisk = {a, b};
    CdromInfo ba;
    ba.logicalDisk = {b, a};
    EXPECT_TRUE(ab != ba);
}

TEST(InventoryRecordsTest, AccountFlagsReadWithTheirDefaults) {
    struct Case {
        std::string element;
        bool enabled, locked;
    };
    const std::vector<Case> cases{
        {"{}", true, true},
        {"{\"enabled\":\"0\",\"locked\":\"false\"}", false, false},
        {"{\"enabled\":false,\"locked\":\"1\"}", false, true},
        {"{\"enabled\":\"maybe\",\"locked\":null}", true, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.element);
        const auto user = Read<LocalUserInfo::UserSettings>(entry.element);
        EXPECT_EQ(user.enabled, entry.enabled);
        EXPECT_EQ(user.locked, entry.locked);
        EXPECT_FALSE(user.passwordChange || user.passwordExpire || user.passwordRequired);
    }
    EXPECT_TRUE(Read<LocalUserInfo::UserSettings>("{\"passwordRequired\":true}").passwordRequired);
}

TEST(InventoryRecordsTest, GroupMembersAreOrderedLists) {
    const json::JSON empty = LocalUserInfo::GroupSettings();
    EXPECT_TRUE(Member(empty, "user").IsNull());
    EXPECT_TRUE(Member(empty, "group").IsNull());
    LocalUserInfo::GroupSettings group;
    group.name = "staff";
    group.user = {"a", "b"};
    EXPECT_EQ(Member(static_cast<json::JSON>(group), "user").strUgly(), "[{\"name\":\"a\"},{\"name\":\"b\"}]");
    LocalUserInfo::GroupSettings swapped = group;
    swapped.user = {"b", "a"};
    EXPECT_TRUE(group.HasSameKey(swapped));
    EXPECT_TRUE(group != swapped);
    EXPECT_EQ(Read<LocalUserInfo::GroupSettings>("{\"user\":[{},{\"name\":\"x\"}]}").user,
              (std::list<wxString>{"", "x"}));
}

TEST(InventoryRecordsTest, StoreApplicationWithoutIdHasNoForm) {
    EXPECT_TRUE(static_cast<json::JSON>(ShopApp("")).IsNull());
    StoreSoftwareInfo store = ShopApp("id");
    store.languages.clear();
    EXPECT_TRUE(Member(static_cast<json::JSON>(store), "languages").IsNull());
    EXPECT_TRUE(RoundTrip(store) == store);
}

TEST(InventoryRecordsTest, SharedFolderNeedsItsPermissionsKey) {
    EXPECT_THROW(Read<SharedResourceInfo>("{\"name\":\"s\"}"), boost::property_tree::ptree_bad_path);
    EXPECT_TRUE(Read<SharedResourceInfo>("{\"name\":\"s\",\"permissions\":null}").permissions.empty());
    EXPECT_TRUE(Read<SharedResourceInfo>("{\"name\":\"s\",\"permissions\":[]}").permissions.empty());
    EXPECT_TRUE(Member(static_cast<json::JSON>(SharedResourceInfo()), "permissions").IsNull());
}

TEST(InventoryRecordsTest, LocationToleranceZeroAndWrittenForm) {
    const auto at = [](double latitude) {
        GeoLocationPoint point;
        point.latitude = latitude;
        point.longitude = 2.5;
        return point;
    };
    EXPECT_TRUE(at(1.0) == at(1.000009));
    EXPECT_TRUE(at(1.0) != at(1.00001));
    EXPECT_TRUE(at(1.0) != at(std::nan("")));
    EXPECT_TRUE(at(std::nan("")) != at(std::nan("")));

    EXPECT_TRUE(GeoLocationPoint().IsZero());
    GeoLocationPoint negative;
    negative.height = -0.0;
    EXPECT_TRUE(negative.IsZero());
    GeoLocationPoint moving;
    moving.acceleration = 0.5;
    EXPECT_FALSE(moving.IsZero());
    EXPECT_EQ(static_cast<json::JSON>(moving).strUgly(),
              "{\"acceleration\":0.5,\"height\":0,\"latitude\":0,\"longitude\":0}");
    GeoLocationPoint unknown;
    unknown.height = std::nan("");
    EXPECT_FALSE(unknown.IsZero());

    GeoLocationPoint collected = at(40.712776);
    collected.height = std::nan("");
    EXPECT_EQ(static_cast<json::JSON>(collected).strUgly(),
              "{\"acceleration\":0,\"height\":null,\"latitude\":40.7128,\"longitude\":2.5}");
    EXPECT_TRUE(RoundTrip(collected) != collected);
    const GeoLocationPoint kept = collected.AsWritten();
    EXPECT_EQ(kept.latitude, 40.7128);
    EXPECT_EQ(kept.height, 0.0);
    EXPECT_TRUE(RoundTrip(kept) == kept);

    const GeoLocationPoint words =
        Read<GeoLocationPoint>("{\"latitude\":\"nan\",\"longitude\":\"inf\",\"height\":null,\"acceleration\":\"x\"}");
    EXPECT_TRUE(words.IsZero());
    EXPECT_TRUE(Read<GeoLocationPoint>("{\"l\":null}").IsZero());
}

// Identity keys are exact and case-sensitive; the same key with other content is not equal.
TEST(InventoryRecordsTest, IdentityKeysAreExact) {
    const auto check = [](const auto& a, const auto& b, bool sameKey, bool equal) {
        EXPECT_EQ(a.HasSameKey(b), sameKey);
        EXPECT_EQ(a == b, equal);
    };
    const auto record = [](auto value, auto key, const wxString& text, auto other) {
        value.*key = text;
        other(value);
        return value;
    };
    const auto none = [](auto&) {};
    {
        SCOPED_TRACE("cdrom");
        check(record(CdromInfo(), &CdromInfo::pnpDeviceId, "/dev/a", none),
              record(CdromInfo(), &CdromInfo::pnpDeviceId, "/dev/A", none), false, false);
        check(record(CdromInfo(), &CdromInfo::pnpDeviceId, "/dev/a", none),
              record(CdromInfo(), &CdromInfo::pnpDeviceId, "/dev/a", [](auto& r) { r.serial = "2"; }), true, false);
    }
    {
        SCOPED_TRACE("keyboard");
        check(record(KeyboardInfo(), &KeyboardInfo::pnpDeviceId, "0x1", [](auto& r) { r.type = "USB"; }),
              record(KeyboardInfo(), &KeyboardInfo::pnpDeviceId, "0x1", [](auto& r) { r.type = "Bluetooth"; }), true,
              false);
    }
    {
        SCOPED_TRACE("displays");
        check(record(MonitorInfo(), &MonitorInfo::model, "APPa", [](auto& r) { r.serial = "1"; }),
              record(MonitorInfo(), &MonitorInfo::model, "APPa", [](auto& r) { r.serial = "2"; }), true, false);
        check(record(MonitorInfo(), &MonitorInfo::model, "APPa", none),
              record(MonitorInfo(), &MonitorInfo::model, "appa", none), false, false);
    }
    {
        SCOPED_TRACE("users and groups");
        using U = LocalUserInfo::UserSettings;
        using G = LocalUserInfo::GroupSettings;
        check(record(U(), &U::userName, "Admin", none), record(U(), &U::userName, "admin", none), false, false);
        check(record(G(), &G::name, "staff", none), record(G(), &G::name, "staff", [](auto& r) { r.group = {"x"}; }),
              true, false);
    }
    {
        SCOPED_TRACE("services, commands, printers, shares, store, drivers, videos, features");
        check(record(ServiceInfo(), &ServiceInfo::name, "s", none),
              record(ServiceInfo(), &ServiceInfo::name, "s", [](auto& r) { r.state = "Stopped"; }), true, false);
        check(record(RunCommandInfo(), &RunCommandInfo::name, "c", none),
              record(RunCommandInfo(), &RunCommandInfo::name, "C", none), false, false);
        check(record(PrinterInfo(), &PrinterInfo::name, "p", none),
              record(PrinterInfo(), &PrinterInfo::name, "p", [](auto& r) { r.port = "x"; }), true, false);
        check(
            record(SharedResourceInfo(), &SharedResourceInfo::name, "s", none),
            record(SharedResourceInfo(), &SharedResourceInfo::name, "s", [](auto& r) { r.permissions.emplace_back(); }),
            true, false);
        check(ShopApp("id"), record(ShopApp("id"), &StoreSoftwareInfo::version, "2", none), true, false);
        check(ShopApp("id"), ShopApp("ID"), false, false);
        check(record(HardwareInfo(), &HardwareInfo::pnpDeviceId, "0x1", none),
              record(HardwareInfo(), &HardwareInfo::pnpDeviceId, "0x1", none), true, true);
        check(record(VideoInfo(), &VideoInfo::name, "GPU", [](auto& r) { r.size = 1; }),
              record(VideoInfo(), &VideoInfo::name, "GPU", [](auto& r) { r.size = 2; }), true, false);
        check(record(VideoInfo(), &VideoInfo::name, "GPU", none), record(VideoInfo(), &VideoInfo::name, "gpu", none),
              false, false);
        check(record(FeaturesInfo(), &FeaturesInfo::version, "1", [](auto& r) { r.name = "a"; }),
              record(FeaturesInfo(), &FeaturesInfo::version, "1", [](auto& r) { r.name = "b"; }), true, false);
    }
    SmbSystemSlotInfo slot;
    slot.slotId = 9;
    SmbSystemSlotInfo renamed = slot;
    renamed.name = "other";
    check(slot, renamed, true, false);
    NetworkDriveInfo drive;
    drive.unit = "/Volumes/a";
    NetworkDriveInfo relayed = drive;
    relayed.id = 77;
    check(drive, relayed, true, true);
    ConfigurationInfo configuration;
    configuration.agentVersion = "9.25";
    ConfigurationInfo blank = configuration;
    blank.agentVersion = "9.25 ";
    EXPECT_TRUE(configuration != blank);
}

}  // namespace
