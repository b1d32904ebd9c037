#include "Base/Common/IO/HTTP/HttpClient.h"
#include "Base/Common/IO/HTTP/HttpSecureClient.h"
#include "Base/Common/IO/HTTP/HttpUnSecureClient.h"
#include "Base/Common/IO/HttpDownloader.h"
#include "Base/Common/IO/LoopbackGuard.h"
#include "Tests/IO/IoTestHelpers.h"

#include <gtest/gtest.h>
#include <boost/system/system_error.hpp>

#include <functional>

using namespace Korvel::Common::IO;
using namespace Korvel::Testing;

TEST(LoopbackGuard, OnlyLocalhostAndLoopbackLiteralsAreLoopback) {
    struct Case {
        const char* host;
        bool loopback;
    };
    const Case cases[] = {
        {"localhost", true},
        {"LocalHost", true},
        {"127.0.0.1", true},
        {"127.255.255.254", true},
        {"127.0.0.0", true},
        {"::1", true},
        {"[::1]", true},
        {"0:0:0:0:0:0:0:1", true},
        {"192.0.2.1", false},
        {"128.0.0.1", false},
        {"126.255.255.255", false},
        {"0.0.0.0", false},
        {"::", false},
        {"[::2]", false},
        {"::ffff:127.0.0.1", false},
        {"::1%lo", false},
        {"[::1", false},
        {"127.1", false},       // the resolver's shorthand, not a strict literal
        {"2130706433", false},  // the same as one number
        {"0x7f000001", false},
        {"127.0.0.1.", false},
        {" 127.0.0.1", false},
        {"localhost.", false},
        {"localhost.example", false},
        {"127.0.0.1.example", false},
        {"metadata.example", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsLoopbackDestination(c.host), c.loopback) << "'" << c.host << "'";
}

TEST(LoopbackGuard, ClientsRefuseOtherDestinationsBeforeAnyLookup) {
#ifndef KORVEL_TEST_HOOKS
    GTEST_SKIP() << "product builds let every destination through";
#else
    TestRoot root;
    LogAtLevel("7");
    using Attempt = std::function<void(const std::string& host)>;
    const std::pair<const char*, Attempt> clients[] = {
        {"per-call plain", [](const std::string& host) { HTTP::HttpClient<false> client(host, 80); }},
        {"per-call TLS", [](const std::string& host) { HTTP::HttpClient<true> client(host, 443); }},
        {"plain", [](const std::string& host) { HTTP::HttpUnSecureClient(host, "80").GetStringResponse("/", {}); }},
        {"TLS", [](const std::string& host) { HTTP::HttpSecureClient(host, "443").GetStringResponse("/", {}); }},
        {"downloader text",
         [](const std::string& host) { HttpDownloader({}).DownloadContent("http://" + host + "/x", {}); }},
        {"downloader file",
         [](const std::string& host) { HttpDownloader({}).DownloadFile("https://" + host + "/x", "x.Download0", {}); }},
    };
    for (const std::string host : {"192.0.2.1", "metadata.example"}) {
        for (const auto& [name, attempt] : clients) {
            try {
                attempt(host);
                ADD_FAILURE() << name << " reached " << host;
            } catch (const boost::system::system_error& error) {
                EXPECT_EQ(error.code(), boost::system::errc::permission_denied) << name << " " << error.what();
            }
        }
        const auto refusals =
            FindLogLines(root.LogFile(), "Destination " + host + " refused: test builds connect to loopback only");
        ASSERT_EQ(refusals.size(), std::size(clients)) << host;
        EXPECT_EQ(refusals[0].level, "ERR");
        EXPECT_EQ(CountLog(root, "Resolving " + host), 0u) << host;
    }
    // A loopback destination goes on to the lookup, which the log shows.
    HTTP::HttpClient<false> local("127.0.0.1", 80);
    EXPECT_EQ(CountLog(root, "Resolving 127.0.0.1:80"), 1u);
#endif
}
