#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/URIHandler.h"

#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestCaseName.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

using Korvel::Common::URIHandler;

namespace {

struct UriCase {
    const char* url;
    const char* scheme;
    const char* userInfo;
    const char* host;
    const char* port;
    const char* path;
    const char* query;
    const char* fragment;
    bool hasPort;
    bool valid;
    std::uint16_t effectivePort;
    bool ssl;
};

const UriCase kCases[] = {
    {"https://10.0.0.5:8443/CommunicationNodeV2/test", "https", "", "10.0.0.5", "8443", "/CommunicationNodeV2/test", "",
     "", true, true, 8443, true},
    {"https://10.0.0.5", "https", "", "10.0.0.5", "", "", "", "", false, true, 443, true},
    {"http://10.0.0.5/", "http", "", "10.0.0.5", "", "/", "", "", false, true, 80, false},
    {"http://10.0.0.5:443/x", "http", "", "10.0.0.5", "443", "/x", "", "", true, true, 443, true},
    {"HTTPS://10.0.0.5/x", "HTTPS", "", "10.0.0.5", "", "/x", "", "", false, true, 80, false},
    {"https://[fe80::1%en0]:9000/a?b=1#top", "https", "", "[fe80::1%en0]", "9000", "/a", "b=1", "top", true, true, 9000,
     true},
    {"https://[2001:0db8::1]/", "https", "", "", "", "/", "", "", false, false, 443, true},
    {"https://[::1]:8080", "https", "", "[::1]", "8080", "", "", "", true, true, 8080, true},
    {"https://user@10.0.0.5:8080", "https", "user", "10.0.0.5", "8080", "", "", "", true, true, 8080, true},
    {"https://a:b:d/x", "https", "", "", "", "/x", "", "", false, false, 443, true},
    {"example.com", "", "", "", "", "", "", "", false, false, 80, false},
    {"", "", "", "", "", "", "", "", false, false, 0, false},
    {"https://10.0.0.5:99999", "https", "", "10.0.0.5", "", "", "", "", true, true, 443, true},
    {"http://h:80ab", "http", "", "h", "80", "", "", "", true, true, 80, false},
    {"http://h///a//b/", "http", "", "h", "", "/a/b/", "", "", false, true, 80, false},
    {"http://h/p#f?q", "http", "", "h", "", "/p", "", "f?q", false, true, 80, false},
    {"http://h:-5", "http", "", "h", "5", "", "", "", true, true, 5, false},
};

class URIHandlerTable : public ::testing::TestWithParam<UriCase> {};

TEST_P(URIHandlerTable, SplitsAndChoosesPort) {
    Korvel::Testing::TestRoot root;
    const UriCase& c = GetParam();
    URIHandler uri(c.url);
    EXPECT_EQ(uri.GetScheme(), c.scheme);
    EXPECT_EQ(uri.GetUserInfo(), c.userInfo);
    EXPECT_EQ(uri.GetHost(), c.host);
    EXPECT_EQ(uri.GetPort(), c.port);
    EXPECT_EQ(uri.GetPath(), c.path);
    EXPECT_EQ(uri.GetQuery(), c.query);
    EXPECT_EQ(uri.GetFragment(), c.fragment);
    EXPECT_EQ(uri.HasPort(), c.hasPort);
    EXPECT_EQ(uri.IsValidUri(), c.valid);
    EXPECT_EQ(uri.GetDefaultPort(), c.effectivePort);
    EXPECT_EQ(uri.IsSSL(), c.ssl);
}

INSTANTIATE_TEST_SUITE_P(Urls, URIHandlerTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return Korvel::Testing::TestCaseName(info.index, info.param.url); });

TEST(URIHandler, LogsEmptyAndInvalid) {
    Korvel::Testing::TestRoot root;
    Korvel::Common::Logger::GetInstance()->SetLogFileName();
    URIHandler empty("");
    URIHandler bare("example.com");
    auto emptyLines = Korvel::Testing::FindLogLines(root.LogFile(), "Url empty");
    ASSERT_EQ(emptyLines.size(), 1u);
    EXPECT_EQ(emptyLines[0].level, "WRN");
    auto invalidLines = Korvel::Testing::FindLogLines(root.LogFile(), "Invalid URL");
    ASSERT_EQ(invalidLines.size(), 1u);
    EXPECT_EQ(invalidLines[0].level, "ERR");
}

TEST(URIHandler, RemoveBracketsFromIPv6Host) {
    Korvel::Testing::TestRoot root;
    URIHandler uri("https://[fe80::1%en0]:9000/a");
    std::string host = uri.GetHost();
    URIHandler::RemoveBrackets(host);
    EXPECT_EQ(host, "fe80::1%en0");
}

TEST(URIHandler, HostChecks) {
    for (const char* good : {"db8", "0", "ffff", "7fffffff"}) EXPECT_TRUE(URIHandler::IsValidHexet(good)) << good;
    for (const char* bad : {"0db8", "DB8", "", "80000000", "xyz", "-1"})
        EXPECT_FALSE(URIHandler::IsValidHexet(bad)) << bad;
    EXPECT_TRUE(URIHandler::ValidIPv6("::1"));
    EXPECT_FALSE(URIHandler::ValidIPv6("::"));
    EXPECT_FALSE(URIHandler::ValidIPv6("fe80:1:"));
    EXPECT_FALSE(URIHandler::ValidIPv6("1:2:3:4:5:6:7:8:9"));
    EXPECT_TRUE(URIHandler::ValidIPv6("1:2:3:4:5:6:7:8"));
    EXPECT_EQ(URIHandler::CropIPv6("[fe80::1%en0]:9000"), "fe80::1");
    EXPECT_TRUE(URIHandler::ValidIPv4("10.0.0.5"));
    EXPECT_TRUE(URIHandler::ValidIPv4(""));
    EXPECT_TRUE(URIHandler::ValidIPv4("1234.5"));
    EXPECT_FALSE(URIHandler::ValidIPv4("10.0.0.a"));
}

}  // namespace
