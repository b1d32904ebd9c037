// The host answers of the first inventory's platform pieces: locale languages, the kernel, birth
// times, the network configuration from getifaddrs and /proc/net/route, the mount table.

#include "Base/Common/Platform/Host/HostFacts.h"
#include "Base/Common/Platform/Host/HostMountTable.h"
#include "Base/Common/Platform/Host/HostNetworkConfiguration.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <algorithm>

namespace {

using namespace Korvel::Common::Platform;
using Texts = std::vector<std::string>;

TEST(HostInventoryFacts, LanguagesComeFromLanguageElseLang) {
    const struct {
        const char* language;
        const char* lang;
        Texts codes;
    } cases[] = {
        {"", "en_US.UTF-8", {"en-US"}},
        {"", "C", {}},
        {"", "POSIX", {}},
        {"", "C.UTF-8", {}},
        {"", "", {}},
        {"fr_FR:en_US", "de_DE.UTF-8", {"fr-FR", "en-US"}},
        {"C", "de_DE", {"de-DE"}},
        {"::", "pt_BR.ISO-8859-1", {"pt-BR"}},
        {"", "sr_RS@latin", {"sr-RS"}},
        {"es_419", "", {"es-419"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Host::LanguagesFromLocaleVariables(c.language, c.lang), c.codes) << c.language << " / " << c.lang;
}

TEST(HostInventoryFacts, KernelAndBirthTimes) {
    Korvel::Testing::TestRoot root;
    const Host::HostFacts facts;
    utsname name{};
    ASSERT_EQ(uname(&name), 0);
    const auto kernel = facts.Kernel();
    ASSERT_TRUE(kernel);
    EXPECT_EQ(kernel->systemName, name.sysname);
    EXPECT_EQ(kernel->release, name.release);

    EXPECT_FALSE(facts.CreationTime(root.Root() / "missing"));
    const auto file = root.Root() / "born";
    Korvel::Testing::WriteFile(file, "x");
    // Some file systems keep no birth time; one that does gives it no later than the last write.
    if (const auto born = facts.CreationTime(file)) {
        const auto written = std::filesystem::last_write_time(file);
        const auto writtenSystem = std::chrono::file_clock::to_sys(written);
        EXPECT_LE(*born, writtenSystem + std::chrono::seconds(1));
        EXPECT_GT(born->time_since_epoch().count(), 0);
    }
}

TEST(HostNetworkConfiguration, DefaultRouteOfTheRouteTable) {
    const std::string heading = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const struct {
        const char* name;
        std::string table;
        std::optional<Host::DefaultRoute> route;
    } cases[] = {
        {"default after a network route",
         heading + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                   "eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                   "wlan0\t00000000\t0102A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n",
         Host::DefaultRoute{"eth0", "192.0.2.1"}},
        {"no default", heading + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", std::nullopt},
        {"garbage lines", heading + "eth0 zz yy\n\ntoo\tfew\nx\t00000000\tGGGGGGGG\t0\t0\t0\t0\t00000000\n",
         std::nullopt},
        {"heading only", heading, std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto route = Host::DefaultRouteFromTable(c.table);
        ASSERT_EQ(route.has_value(), c.route.has_value());
        if (!route) continue;
        EXPECT_EQ(route->interface, c.route->interface);
        EXPECT_EQ(route->gateway, c.route->gateway);
    }
}

TEST(HostNetworkConfiguration, ListsTheInterfacesOfThisMachineWithoutLoopback) {
    Korvel::Testing::TestRoot root;
    const Host::HostNetworkConfiguration network;
    const auto interfaces = network.Interfaces();
    for (const auto& interface : interfaces) {
        SCOPED_TRACE(interface.bsdName);
        EXPECT_NE(interface.bsdName, "lo");
        EXPECT_EQ(interface.displayName, "");
        EXPECT_EQ(std::count_if(interfaces.begin(), interfaces.end(),
                                [&](const auto& other) { return other.bsdName == interface.bsdName; }),
                  1);
        const auto state = network.DynamicStoreValue("State:/Network/Interface/" + interface.bsdName + "/IPv4");
        if (state) {
            EXPECT_EQ(state->kind, CfValue::Kind::Dictionary);
        }
    }
    // The store answers for the loopback interface too, and nothing for unknown keys.
    const auto loopback = network.DynamicStoreValue("State:/Network/Interface/lo/IPv4");
    ASSERT_TRUE(loopback);
    ASSERT_EQ(loopback->dictionary.size(), 2u);
    EXPECT_EQ(loopback->dictionary[0].first.text, "Addresses");
    ASSERT_FALSE(loopback->dictionary[0].second.array.empty());
    EXPECT_EQ(loopback->dictionary[0].second.array[0].text, "127.0.0.1");
    EXPECT_EQ(loopback->dictionary[1].second.array[0].text, "255.0.0.0");
    for (const char* key : {"State:/Network/Interface//IPv4", "State:/Network/Interface/no-such-if/IPv4",
                            "Setup:/Network/Global/IPv4", ""})
        EXPECT_FALSE(network.DynamicStoreValue(key)) << key;
    if (const auto global = network.DynamicStoreValue("State:/Network/Global/IPv4")) {
        ASSERT_EQ(global->dictionary.size(), 2u);
        EXPECT_EQ(global->dictionary[0].first.text, "PrimaryInterface");
        EXPECT_FALSE(global->dictionary[0].second.text.empty());
    }
}

TEST(HostMountTable, ReadsTheMountTable) {
    const auto mounts = Host::MountsFromTable(
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "server:/export /mnt/with\\040space nfs4 rw 0 0\n"
        "tmpfs /odd\\09x\\ tmpfs rw 0 0\n"
        "broken-line\n"
        "\n");
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[0].mountPoint, "/");
    EXPECT_EQ(mounts[0].type, "ext4");
    EXPECT_EQ(mounts[0].mountedFrom, "/dev/sda1");
    EXPECT_EQ(mounts[1].mountPoint, "/mnt/with space");
    EXPECT_EQ(mounts[2].mountPoint, "/odd\\09x\\");

    Korvel::Testing::TestRoot root;
    const auto host = Host::HostMountTable().Mounts();
    const auto rootMount = std::find_if(host.begin(), host.end(), [](const auto& m) { return m.mountPoint == "/"; });
    ASSERT_NE(rootMount, host.end());
    EXPECT_GT(rootMount->blockSize, 0u);
    EXPECT_GT(rootMount->totalBlocks, 0u);
}

}  // namespace
