// Record -> JSON -> strUgly -> Boost's read_json -> tree constructor gives the record back, so an
// unchanged record is never reported as updated; the fields that do not come back are named.
#include "Tests/FirstInventory/RecordSamples.h"
#include "Tests/FirstInventory/RecordTestSupport.h"

#include <functional>

using namespace Korvel::Common;
using namespace Korvel::Testing;

namespace {

template <typename Record>
struct Case {
    std::string name;
    std::function<void(Record&)> change;
};

/// Each case changes the sample and must still come back equal.
template <typename Record>
void ExpectRoundTrips(const Record& sample, const std::vector<Case<Record>>& cases) {
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        Record record = sample;
        entry.change(record);
        const Record back = RoundTrip(record);
        EXPECT_TRUE(back == record) << static_cast<json::JSON>(record).strUgly() << "\n"
                                    << static_cast<json::JSON>(back).strUgly();
        EXPECT_FALSE(back != record);
    }
}

class RoundTripTest : public RecordTest {};

TEST_F(RoundTripTest, NetworkAdapter) {
    ExpectRoundTrips<NetworkAdapterInfo>(Samples::Adapter(), {
                                                                 {"DHCP adapter with lists", [](auto&) {}},
                                                                 {"no DHCP, no lease facts",
                                                                  [](auto& a) {
                                                                      a.isDhcpEnabled = false;
                                                                      a.dhcpExp = a.dhcpObtd = 0;
                                                                      a.dhcpServer.clear();
                                                                  }},
                                                                 {"empty lists",
                                                                  [](auto& a) {
                                                                      a.dns.clear();
                                                                      a.gateway.clear();
                                                                      a.winList.clear();
                                                                      a.address.clear();
                                                                  }},
                                                                 {"WINS list kept but not written",
                                                                  [](auto& a) {
                                                                      a.hasWinList = false;
                                                                      a.winList.clear();
                                                                  }},
                                                                 {"negative speed and lease before 1970",
                                                                  [](auto& a) {
                                                                      a.speed = -1;
                                                                      a.dhcpObtd = -86400;
                                                                  }},
                                                                 {"texts with quotes and non-ASCII",
                                                                  [](auto& a) {
                                                                      a.name = "en1 - \"Th\xC3\xBCnderbolt\"\\";
                                                                      a.macAddress = wxString::FromUTF8("\xC3\xA9");
                                                                  }},
                                                             });
}

TEST_F(RoundTripTest, OperatingSystem) {
    ExpectRoundTrips<OperatingSystemInfo>(
        Samples::Os(), {
                           {"full record", [](auto&) {}},
                           {"no install date", [](auto& o) { o.installDate.reset(); }},
                           {"negative install date", [](auto& o) { o.installDate = std::chrono::milliseconds(-5); }},
                           {"empty texts", [](auto& o) { o = OperatingSystemInfo(); }},
                       });
}

TEST_F(RoundTripTest, Disks) {
    ExpectRoundTrips<PhysicalDiskInfo>(Samples::Disk(), {
                                                            {"disk with volumes and partitions", [](auto&) {}},
                                                            {"no volumes", [](auto& d) { d.logicalDisks.clear(); }},
                                                            {"no partitions", [](auto& d) { d.partitions.clear(); }},
                                                            {"default disk", [](auto& d) { d = PhysicalDiskInfo(); }},
                                                        });
    ExpectRoundTrips<LogicalDiskInfo>(Samples::Volume("/"),
                                      {{"volume", [](auto&) {}}, {"default", [](auto& v) { v = {}; }}});
    ExpectRoundTrips<DiskPartitionInfo>(Samples::Partition(2, "Data"),
                                        {
                                            {"partition", [](auto&) {}},
                                            {"flags false", [](auto& p) { p.hasFileSystem = p.isCipher = false; }},
                                        });
}

TEST_F(RoundTripTest, Memory) {
    ExpectRoundTrips<MemoryInfo>(
        Samples::Memory(),
        {
            {"totals (devices are not carried)", [](auto&) {}},
            {"slot count at the 16-bit edges", [](auto& m) { m.slotCount = -32768; }},
            {"largest swap sizes a signed writer keeps", [](auto& m) { m.maxRam = m.vrMemorySize = INT64_MAX; }},
        });
    ExpectRoundTrips<SmbMemoryDeviceInfo>(
        Samples::Device("BANK 0"),
        {
            {"device", [](auto&) {}},
            {"non-ASCII part number", [](auto& d) { d.model = wxString::FromUTF8("M\xC3\xBCller-1"); }},
        });
}

TEST_F(RoundTripTest, Processor) {
    ExpectRoundTrips<ProcessorInfo>(
        Samples::Processor(), {
                                  {"processor with caches and features", [](auto&) {}},
                                  {"no caches, no features",
                                   [](auto& p) {
                                       p.cache.clear();
                                       p.features.clear();
                                   }},
                                  {"largest cache a stored size keeps", [](auto& p) { p.cache[0].size = INT32_MAX; }},
                                  {"non-ASCII brand and socket",
                                   [](auto& p) {
                                       p.model = "Intel\xC2\xAE Core\xE2\x84\xA2 i9";
                                       p.socket = wxString::FromUTF8("Sock\xC3\xA9t");
                                   }},
                                  {"widths at their edges",
                                   [](auto& p) {
                                       p.logicalProcessors = -128;
                                       p.coreCount = 32767;
                                       p.state = 7;
                                   }},
                              });
}

TEST_F(RoundTripTest, Setup) {
    ExpectRoundTrips<SetupInfo>(Samples::Setup(),
                                {
                                    {"full setup (chassis serial, family and ports not read back)", [](auto&) {}},
                                    {"unlocked, no cloud",
                                     [](auto& s) {
                                         s.chassis.locked = false;
                                         s.cloudId.clear();
                                     }},
                                    {"default", [](auto& s) { s = SetupInfo(); }},
                                });
    ExpectRoundTrips<SmbPortConnectorInfo>(Samples::Port("HDMI"), {{"port", [](auto&) {}}});
}

TEST_F(RoundTripTest, FieldsThatDoNotComeBack) {
    // An install date of exactly 0 reads back as none.
    OperatingSystemInfo os = Samples::Os();
    os.installDate = std::chrono::milliseconds(0);
    EXPECT_FALSE(RoundTrip(os).installDate.has_value());
    EXPECT_TRUE(RoundTrip(os) != os);

    // vpro is written but not read; hasWinList is cleared on reading (and not compared).
    const ProcessorInfo processor = Samples::Processor();
    EXPECT_EQ(Member(processor, "vpro").ToString(), "AMT 16");
    EXPECT_EQ(RoundTrip(processor).vpro, "");
    const NetworkAdapterInfo adapter = RoundTrip(Samples::Adapter());
    EXPECT_FALSE(adapter.hasWinList);
    EXPECT_EQ(adapter.winList, Samples::Adapter().winList);
    EXPECT_TRUE(Member(adapter, "winList").IsNull());
    EXPECT_FALSE(static_cast<json::JSON>(adapter).hasKey("winList"));

    // The chassis serial, the system family and the ports are not read back.
    const SetupInfo setup = RoundTrip(Samples::Setup());
    EXPECT_EQ(setup.chassis.serial, "");
    EXPECT_EQ(setup.system.family, "");
    EXPECT_TRUE(setup.portConnectors.empty());

    // Memory devices are not carried.
    EXPECT_TRUE(RoundTrip(Samples::Memory()).devices.empty());

    // A lease stored in milliseconds that are not whole seconds loses them.
    EXPECT_EQ(NetworkAdapterInfo(Tree(R"({"dhcpExp":"1700000000999"})")).dhcpExp, 1700000000);
}

TEST_F(RoundTripTest, ValuesBeyondAFieldsWidthReadAsZero) {
    EXPECT_EQ(CSmbCacheInfo(Tree(R"({"size":"3000000000"})")).size, 0);
    EXPECT_EQ(CSmbCacheInfo(Tree(R"({"size":"2147483647"})")).size, 2147483647);
    EXPECT_EQ(MemoryInfo(Tree(R"({"slotCount":"70000"})")).slotCount, 0);
    EXPECT_EQ(
        ProcessorInfo(Tree(R"({"logicalProcessors":"128","coreCount":"-32769","state":"40000"})")).logicalProcessors,
        0);

    // So a processor read back from a document holding such a cache differs from the collected one.
    ProcessorInfo collected = Samples::Processor();
    collected.cache[0].size = 3000000000;
    EXPECT_TRUE(RoundTrip(collected) != collected);
    EXPECT_EQ(RoundTrip(collected).cache[0].size, 0);
}

}  // namespace
