#include "Base/Common/Util/LogSanitizer.h"
#include "Base/Common/Util/Logger.h"

#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <boost/format.hpp>
#include <nlohmann/json.hpp>

#include <cctype>

using Korvel::Common::Logger;
using Korvel::Common::LogSanitizer;
using nlohmann::json;

namespace {

TEST(LogSanitizer, MasksEveryKeyValueInText) {
    const std::pair<std::string, std::string> cases[] = {
        {"HostName=h;SharedAccessKey=abc;DeviceId=d", "HostName=h;SharedAccessKey=****;DeviceId=d"},
        {"HostName=h;DeviceId=d;SharedAccessKey=abc==", "HostName=h;DeviceId=d;SharedAccessKey=****"},
        {"SharedAccessKey=;x=1", "SharedAccessKey=****;x=1"},
        {"SharedAccessKey=", "SharedAccessKey=****"},
        {"a SharedAccessKey=k1;b SharedAccessKey=k2", "a SharedAccessKey=****;b SharedAccessKey=****"},
        {"no secret here", "no secret here"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(LogSanitizer::Sanitize(in), out) << in;
}

TEST(LogSanitizer, MasksEveryProxyPasswordOfAConfigurationText) {
    const std::pair<std::string, std::string> cases[] = {
        {R"(<proxy proxyPassword="s3cret" user="u"/>)", R"(<proxy proxyPassword="****" user="u"/>)"},
        {"<proxy proxyPassword \t=\n \"s\"/>", "<proxy proxyPassword \t=\n \"****\"/>"},
        {"<proxyPassword>s3cret</proxyPassword>", "<proxyPassword>****</proxyPassword>"},
        {"<proxyPassword></proxyPassword>", "<proxyPassword>****</proxyPassword>"},
        {R"(<a proxyPassword="1"/><proxyPassword>2</proxyPassword><b proxyPassword="3"/>)",
         R"(<a proxyPassword="****"/><proxyPassword>****</proxyPassword><b proxyPassword="****"/>)"},
        // Not a password value: left as it is.
        {R"(<proxy proxyPassword="unterminated/>)", R"(<proxy proxyPassword="unterminated/>)"},
        {"<proxyPassword>a<b/></proxyPassword>", "<proxyPassword>a<b/></proxyPassword>"},
        {"proxyPassword", "proxyPassword"},
        {"<proxyUser>u</proxyUser>", "<proxyUser>u</proxyUser>"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(LogSanitizer::MaskProxyPassword(in), out) << in;

    // A long value is masked like a short one (a recursive matcher ran out of stack on these).
    const std::string longValue(4 << 20, 'x');
    EXPECT_EQ(LogSanitizer::MaskProxyPassword("<proxyPassword>" + longValue + "</proxyPassword>"),
              "<proxyPassword>****</proxyPassword>");
    EXPECT_EQ(LogSanitizer::MaskProxyPassword(R"(<p proxyPassword=")" + longValue + R"("/>)"),
              R"(<p proxyPassword="****"/>)");
    const std::string plain = "<Configuration>" + longValue + "</Configuration>";
    EXPECT_EQ(LogSanitizer::MaskProxyPassword(plain), plain);
    const std::string unterminated = R"(<p proxyPassword=")" + longValue;
    EXPECT_EQ(LogSanitizer::MaskProxyPassword(unterminated), unterminated);
}

TEST(LogSanitizer, MasksJsonValues) {
    Korvel::Testing::TestRoot root;
    const json input = {
        {"connectionString", "HostName=h;SharedAccessKey=abc;DeviceId=d"},
        {"metaData", R"( {"connectionString":"HostName=h;SharedAccessKey=xyz","n":"é"})"},
        {"port", 5},
        {"list", json::array({json{{"connectionString", "SharedAccessKey=q"}}, "plain",
                              R"({"connectionString":"SharedAccessKey=r"})"})},
        {"nested", {{"inner", {{"connectionString", "SharedAccessKey=deep;a=b"}}}}},
    };
    const json masked = LogSanitizer::Sanitize(input);
    EXPECT_EQ(input["connectionString"], "HostName=h;SharedAccessKey=abc;DeviceId=d");  // input untouched
    EXPECT_EQ(masked["connectionString"], "HostName=h;SharedAccessKey=****;DeviceId=d");
    EXPECT_EQ(masked["metaData"], "{\"connectionString\":\"HostName=h;SharedAccessKey=****\",\"n\":\"é\"}");
    EXPECT_EQ(masked["port"], 5);
    EXPECT_EQ(masked["list"][0]["connectionString"], "SharedAccessKey=****");
    EXPECT_EQ(masked["list"][1], "plain");
    EXPECT_EQ(masked["list"][2], R"({"connectionString":"SharedAccessKey=****"})");
    EXPECT_EQ(masked["nested"]["inner"]["connectionString"], "SharedAccessKey=****;a=b");

    const json notString = {{"connectionString", 42}};
    EXPECT_EQ(LogSanitizer::Sanitize(notString), notString);
}

TEST(LogSanitizer, MalformedEmbeddedJsonIsKeptAndLogged) {
    Korvel::Testing::TestRoot root;
    Logger::GetInstance()->SetLogFileName();
    Logger::GetInstance()->SetLogLevel("5");
    const json input = {{"payload", "[not json"}};
    EXPECT_EQ(LogSanitizer::Sanitize(input), input);
    const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), "LogSanitizer: malformed JSON in field 'payload'");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "DBG");
}

TEST(LogSanitizer, LoggerNeverWritesTheKey) {
    Korvel::Testing::TestRoot root;
    Logger::GetInstance()->SetLogFileName();
    KLOG_INF("connecting with HostName=h;SharedAccessKey=topsecret;DeviceId=d");
    KLOG_ERR(std::string("again SharedAccessKey=topsecret"));
    const std::string content = Korvel::Testing::ReadFile(root.LogFile());
    EXPECT_EQ(content.find("topsecret"), std::string::npos);
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "SharedAccessKey=****").size(), 2u);
}

TEST(LogSanitizer, MasksEveryTokenMemberOfARequestOrAnswerText) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"token":"abc","guid":"g"})", R"({"token":"****","guid":"g"})"},
        {"{\n    \"token\": \"a\\\"b\",\n}", "{\n    \"token\": \"****\",\n}"},  // indented, escaped quote inside
        {R"({"Token" : 42, "x":1})", R"({"Token" : ****, "x":1})"},
        {R"({"data":"{\"token\":\"inner\"}"})", R"({"data":"{\"token\":\"****\"}"})"},  // JSON text in a string
        {R"({"token":"a","b":{"token":"c"}})", R"({"token":"****","b":{"token":"****"}})"},
        {R"({"tokens":"keep","mytoken":"keep"})", R"({"tokens":"keep","mytoken":"keep"})"},
        {R"(token: "plain text")", R"(token: "plain text")"},
        {R"({"token":)", R"({"token":****)"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(LogSanitizer::MaskJsonMember(in), out) << in;
}

}  // namespace

namespace {

constexpr const char* GUID_A = "5b0d7c1e-7f3a-4e2b-9c1d-0a1b2c3d4e5f";
constexpr const char* GUID_B = "0f1e2d3c-4b5a-4968-8776-655443322110";

// The registry is process-wide: each test starts and ends with it empty.
struct RegisteredGuids : ::testing::Test {
    void SetUp() override { LogSanitizer::ForgetGuids(); }
    void TearDown() override { LogSanitizer::ForgetGuids(); }
};

TEST_F(RegisteredGuids, MaskEveryOccurrenceKeepingTheFirstEightCharacters) {
    LogSanitizer::RegisterGuid(GUID_A);
    const std::string a = GUID_A;
    std::string upper = a;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::pair<std::string, std::string> cases[] = {
        {a, "5b0d7c1e-****"},
        {"guid=" + a, "guid=5b0d7c1e-****"},
        {a + " is the client id", "5b0d7c1e-**** is the client id"},
        {R"({"guid":")" + a + R"(","token":"t"})", R"({"guid":"5b0d7c1e-****","token":"t"})"},
        {"Bearer " + a + "\r\nnext", "Bearer 5b0d7c1e-****\r\nnext"},
        {a + a, "5b0d7c1e-****5b0d7c1e-****"},
        {"twice " + a + " and " + a, "twice 5b0d7c1e-**** and 5b0d7c1e-****"},
        {"upper " + upper, "upper 5B0D7C1E-****"},
        // Part of a GUID is not the GUID.
        {a.substr(0, 20), a.substr(0, 20)},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(LogSanitizer::Sanitize(in), out) << in;
    EXPECT_EQ(LogSanitizer::Sanitize("HostName=h;SharedAccessKey=k;DeviceId=" + a),
              "HostName=h;SharedAccessKey=****;DeviceId=5b0d7c1e-****");
}

TEST_F(RegisteredGuids, AChangedGuidIsMaskedAndTheEarlierOneStaysMasked) {
    const std::string both = std::string("old ") + GUID_A + " new " + GUID_B;
    EXPECT_EQ(LogSanitizer::Sanitize(both), both);  // nothing registered yet
    LogSanitizer::RegisterGuid(GUID_A);
    EXPECT_EQ(LogSanitizer::Sanitize(both), std::string("old 5b0d7c1e-**** new ") + GUID_B);
    LogSanitizer::RegisterGuid(GUID_B);
    LogSanitizer::RegisterGuid(GUID_B);
    EXPECT_EQ(LogSanitizer::Sanitize(both), "old 5b0d7c1e-**** new 0f1e2d3c-****");
    // Short texts are no GUID: registering one masks nothing.
    LogSanitizer::RegisterGuid("");
    LogSanitizer::RegisterGuid("null");
    EXPECT_EQ(LogSanitizer::Sanitize(std::string("null and nothing")), "null and nothing");
}

TEST_F(RegisteredGuids, NoLogLineShowsTheGuidAtAnyLevel) {
    Korvel::Testing::TestRoot root;
    Logger::GetInstance()->SetLogFileName();
    Logger::GetInstance()->SetLogLevel("8");
    LogSanitizer::RegisterGuid(GUID_A);
    const std::string a = GUID_A;
    KLOG_FAT("fatal " + a);
    KLOG_ERR(boost::format("client %1% refused") % a);
    KLOG_WRN(a);
    KLOG_INF(R"(SuscribeAgent {"arguments":[")" + a + R"("]})");
    KLOG_DBG("Bearer " + a);
    KLOG_VER("upper " + std::string("5B0D7C1E-7F3A-4E2B-9C1D-0A1B2C3D4E5F"));
    KLOG_DET(std::string(70000, 'x') + a);  // beyond the cut of long lines
    KLOG_SYS(a + a);
    const std::string content = Korvel::Testing::ReadFile(root.LogFile());
    EXPECT_EQ(content.find(a), std::string::npos);
    EXPECT_EQ(content.find("7f3a-4e2b"), std::string::npos);
    EXPECT_EQ(content.find("7F3A-4E2B"), std::string::npos);
    EXPECT_EQ(Korvel::Testing::FindLogLines(root.LogFile(), "5b0d7c1e-****").size(), 6u);
}

}  // namespace
