// The network adapters collector over a fake network configuration, the DHCP packets, lease files,
// WINS listing and registry listing of a fixture Mac.

#include "CORE/IdentificationSystem/Private/FirstInventory/NetworkAdaptersInventory.h"
#include "Tests/InventoryCollectors/CollectorTestSupport.h"
#include "Tests/Support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using namespace Korvel::Testing;
using Korvel::Common::NetworkAdapterInfo;
using Korvel::CORE::NetworkAdaptersInventory;

using Texts = std::vector<std::string>;

Texts Narrow(const std::vector<wxString>& texts) {
    Texts narrow;
    for (const auto& text : texts) narrow.push_back(text.ToStdString());
    return narrow;
}

constexpr std::int64_t LEASE_START = 1709280000;  // 2024-03-01T08:00:00Z
constexpr std::int64_t FAKE_NOW = 1709647629;     // the fake clock's start

class NetworkAdaptersInventoryTest : public testing::Test {
protected:
    NetworkAdaptersInventoryTest() {
        LogAtLevel(7);
        ServeFixtureMacNetwork(root);
    }
    static std::vector<NetworkAdapterInfo> Collect() { return NetworkAdaptersInventory().GetInfo(); }

    TestRoot root;
};

TEST_F(NetworkAdaptersInventoryTest, OneRecordPerInterfaceWithItsAddressesAndDhcpFacts) {
    const auto adapters = Collect();
    ASSERT_EQ(adapters.size(), 2u);
    const auto& wifi = adapters[0];
    EXPECT_EQ(wifi.name, "en0 - Wi-Fi");
    EXPECT_EQ(wifi.macAddress, "A4:B1:C2:D3:E4:F5");
    EXPECT_EQ(wifi.type, "IEEE80211");
    ASSERT_EQ(wifi.address.size(), 2u);
    EXPECT_EQ(wifi.address[0].ipAddress, "192.0.2.15");
    EXPECT_EQ(wifi.address[0].ipMask, "255.255.255.0");
    EXPECT_EQ(wifi.address[1].ipAddress, "192.0.2.16");
    EXPECT_EQ(wifi.address[1].ipMask, "") << "the mask array is shorter";
    EXPECT_EQ(Narrow(wifi.gateway), (Texts{"192.0.2.1", "192.0.2.2"}));
    EXPECT_EQ(Narrow(wifi.dns), (Texts{"198.51.100.53", "198.51.100.54"}));
    EXPECT_EQ(wifi.dhcpServer, "192.0.2.1");
    EXPECT_TRUE(wifi.isDhcpEnabled);
    EXPECT_EQ(wifi.dhcpObtd, LEASE_START);
    EXPECT_EQ(wifi.dhcpExp, LEASE_START + 86400);
    EXPECT_TRUE(wifi.hasWinList);
    EXPECT_EQ(Narrow(wifi.winList), (Texts{"    192.0.2.137", "    192.0.2.138"}));
    EXPECT_EQ(wifi.manufacturer, "Broadcom");
    EXPECT_EQ(wifi.speed, 0);
    json::JSON written = wifi;
    EXPECT_EQ(written["dhcpObtd"].ToInt(), LEASE_START * 1000);
    EXPECT_EQ(written["dhcpExp"].ToInt(), (LEASE_START + 86400) * 1000);

    const auto& wired = adapters[1];
    EXPECT_EQ(wired.name, "en1 - Thunderbolt Ethernet");
    EXPECT_FALSE(wired.isDhcpEnabled);
    EXPECT_EQ(wired.dhcpObtd, 0);
    EXPECT_EQ(wired.dhcpExp, 0);
    EXPECT_EQ(wired.dhcpServer, "203.0.113.1");
    EXPECT_TRUE(wired.gateway.empty());
    EXPECT_FALSE(wired.hasWinList) << "WINS servers go to the primary interface only";
    EXPECT_TRUE(wired.winList.empty());
    EXPECT_EQ(wired.manufacturer, "") << "its vendor is 21 lines below its address";
    EXPECT_TRUE(Logged(root, "No vendor information found for MAC address: 0011223344aa"));
    EXPECT_FALSE(Logged(root, "No vendor information found for MAC address: a4b1c2d3e4f5"));
    EXPECT_FALSE(Logged(root, " No IPv4 was found"));
}

TEST_F(NetworkAdaptersInventoryTest, ToolsRunWithoutAShellAndTheNameAsOneArgument) {
    root.networkConfiguration->interfaces.push_back({"", "", "en0;touch x", ""});
    root.commandRunner->Answer("ipconfig getpacket en0;touch x", "");
    const auto adapters = Collect();
    ASSERT_EQ(adapters.size(), 3u);
    EXPECT_EQ(adapters[2].name, "en0;touch x - ");
    EXPECT_TRUE(adapters[2].address.empty());
    EXPECT_TRUE(Logged(root, " No IPv4 was found"));
    const auto commandLines = root.commandRunner->CommandLines();
    EXPECT_EQ(commandLines.size(), root.commandRunner->Calls().size()) << "no shell line ran";
    int packets = 0;
    for (const auto& command : commandLines) {
        if (command.program == "ipconfig") {
            ASSERT_EQ(command.arguments.size(), 2u);
            EXPECT_EQ(command.arguments[0], "getpacket");
            packets += command.arguments[1] == "en0;touch x";
        } else if (command.program == "ioreg") {
            EXPECT_EQ(command.arguments, Texts{"-l"});
        } else {
            EXPECT_EQ(FakeCommandRunner::Join(command), WINS_COMMAND);
        }
    }
    EXPECT_EQ(packets, 4) << "one packet read per option";
}

TEST_F(NetworkAdaptersInventoryTest, LeaseTimesAreUtcInEveryTimeZone) {
    for (const char* zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "NZST-12NZDT,M9.5.0,M4.1.0/3"}) {
        SCOPED_TRACE(zone);
        ScopedTimeZone tz(zone);
        const auto adapters = Collect();
        ASSERT_FALSE(adapters.empty());
        EXPECT_EQ(adapters[0].dhcpObtd, LEASE_START);
        EXPECT_EQ(adapters[0].dhcpExp, LEASE_START + 86400);
    }
}

TEST_F(NetworkAdaptersInventoryTest, AnUnreadableLeaseStartsNow) {
    const std::string lease = "en0-1,a4:b1:c2:d3:e4:f5";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // name, content
        const char* logged;
    } cases[] = {
        {"binary",
         {{lease, std::string("bplist00\xd4\x01\x02\x03\0\x04LeaseStartDate", 26)}},
         "Format time not valid "},
        {"no start date",
         {{lease, "<dict><key>IPAddress</key><string>192.0.2.15</string></dict>"}},
         "Format time not valid . Setting now datetime "},
        {"a bad date",
         {{lease, "<key>LeaseStartDate</key>\n\t<date>yesterday</date>\n"}},
         "Format time not valid yesterday. Setting now datetime "},
        {"two files of en0",
         {{lease, ReadFixture("tools/ipconfig/leases/" + lease)}, {"en0-2,00:00:00:00:00:01", "x"}},
         "Format time not valid . Setting now datetime "},
        {"no lease file", {}, "Format time not valid . Setting now datetime "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(LeaseFolder());
        for (const auto& [file, content] : c.files) WriteFile(LeaseFolder() / file, content);
        const auto before = LogMessages(root, c.logged).size();
        const auto adapters = Collect();
        ASSERT_FALSE(adapters.empty());
        EXPECT_TRUE(adapters[0].isDhcpEnabled);
        EXPECT_EQ(adapters[0].dhcpObtd, FAKE_NOW);
        EXPECT_EQ(adapters[0].dhcpExp, FAKE_NOW + 86400);
        EXPECT_EQ(LogMessages(root, c.logged).size(), before + 1);
    }
}

TEST_F(NetworkAdaptersInventoryTest, WinsServersFollowThePrimaryInterface) {
    const auto primary = [&](const char* name) {
        using Korvel::Common::Platform::CfValue;
        root.networkConfiguration->store["State:/Network/Global/IPv4"] =
            name == nullptr ? nullptr
                            : std::make_shared<const CfValue>(
                                  CfValue::Dictionary({{CfValue::String("PrimaryInterface"), CfValue::String(name)}}));
    };
    const struct {
        const char* primary;
        bool en0;
        bool en1;
    } cases[] = {{"en1", false, true}, {"EN0", false, false}, {nullptr, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.primary == nullptr ? "no global state" : c.primary);
        primary(c.primary);
        const auto adapters = Collect();
        ASSERT_EQ(adapters.size(), 2u);
        EXPECT_EQ(adapters[0].hasWinList, c.en0);
        EXPECT_EQ(adapters[1].hasWinList, c.en1);
        EXPECT_EQ(adapters[1].winList.size(), c.en1 ? 2u : 0u);
    }
    // An empty listing keeps the flag down.
    primary("en0");
    root.commandRunner->Answer(WINS_COMMAND, "", 1);
    EXPECT_FALSE(Collect()[0].hasWinList);
}

}  // namespace
