// The configuration document: reading a profile, printing it, and the log line of the read.
#include "Base/Common/Entities/Configuration/AgentConfigurationInfo.h"
#include "Base/Common/Util/Logger.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>

namespace {

using Korvel::Common::AgentConfigurationInfo;
using Korvel::Common::Logger;

std::string Print(const AgentConfigurationInfo& configuration) {
    std::ostringstream out;
    out << configuration;
    return out.str();
}

AgentConfigurationInfo Read(const std::string& text) {
    AgentConfigurationInfo configuration;
    configuration = text;
    return configuration;
}

std::vector<std::string> Addresses(const AgentConfigurationInfo& configuration) {
    const auto& values = configuration.communication.serverAddress.Values();
    return {values.begin(), values.end()};
}

class AgentConfigurationInfoTest : public ::testing::Test {
protected:
    Korvel::Testing::TestRoot root;
};

TEST_F(AgentConfigurationInfoTest, MinimalProfileGetsTheDefaults) {
    const auto configuration = Read(R"({"profile":7,"communication":{"port":443}})");
    EXPECT_EQ(configuration.profile, 7u);
    EXPECT_EQ(configuration.communication.port, 443);
    EXPECT_EQ(configuration.communication.registerPeriod, std::chrono::minutes(5));
    EXPECT_EQ(configuration.communication.configurationPeriod, std::chrono::minutes(720));
    EXPECT_FALSE(configuration.communication.isEnableServerNotification);
    EXPECT_TRUE(configuration.communication.serverAddress.empty());
    ASSERT_TRUE(configuration.tabulo.has_value());
    EXPECT_EQ(*configuration.tabulo, Korvel::Common::TabuloConfigurationInfo());
    EXPECT_FALSE(configuration.patchro || configuration.voltaro || configuration.delvar || configuration.meterix ||
                 configuration.helvio || configuration.showIcon || configuration.additionalSurveyFields);
    EXPECT_EQ(Print(configuration),
              R"({"profile":"7","communication":{"port":"443","isEnableServerNotification":"false",)"
              R"("serverNotificationUrl":"","remoteMessaging":"","registerPeriod":"5","configurationPeriod":"720",)"
              R"("serverAddress":""},"tabulo":{"tabuloInventoryLogon":"false","excludedFiles":"","excludedPaths":"",)"
              R"("executablesToScan":"","extensionToScan":""}})");
}

TEST_F(AgentConfigurationInfoTest, NullSectionsFollowTheirOwnRule) {
    const auto configuration = Read(R"({"profile":1,"communication":{"port":1},"tabulo":null,"helvio":null})");
    EXPECT_TRUE(configuration.tabulo.has_value());
    EXPECT_FALSE(configuration.helvio.has_value());
    // A read replaces a section that the text no longer holds.
    AgentConfigurationInfo withHelvio;
    withHelvio = std::string(R"({"profile":1,"communication":{"port":1},"helvio":{}})");
    ASSERT_TRUE(withHelvio.helvio.has_value());
    withHelvio = std::string(R"({"profile":1,"communication":{"port":1}})");
    EXPECT_FALSE(withHelvio.helvio.has_value());
}

TEST_F(AgentConfigurationInfoTest, ServerAddressesQueueOnceAndKeepWhatWasQueued) {
    const std::string text = R"({"profile":1,"communication":{"port":1,"serverAddress":["A","B","A"]}})";
    auto configuration = Read(text);
    EXPECT_EQ(Addresses(configuration), (std::vector<std::string>{"A", "B"}));
    EXPECT_NE(Print(configuration).find(R"("serverAddress":{"0":"A","1":"B"})"), std::string::npos);
    configuration = text;
    EXPECT_EQ(Addresses(configuration), (std::vector<std::string>{"A", "B"}));

    AgentConfigurationInfo queued;
    queued.communication.serverAddress.push("Z");
    queued = text;
    EXPECT_EQ(Addresses(queued), (std::vector<std::string>{"Z", "A", "B"}));
}

TEST_F(AgentConfigurationInfoTest, NumbersAreKeptAsTheirTypesHoldThem) {
    EXPECT_EQ(Read(R"({"profile":1,"communication":{"port":70000}})").communication.port, 4464);
    EXPECT_EQ(Read(R"({"profile":"1","communication":{"port":"443"}})").communication.port, 443);

    auto big = Read(R"({"profile":9876543210123,"communication":{"port":1,"configurationPeriod":1440}})");
    const auto again = Read(Print(big));
    EXPECT_EQ(again.profile, 9876543210123u);
    EXPECT_EQ(again.communication.configurationPeriod, std::chrono::hours(24));
    EXPECT_EQ(again, big);
}

TEST_F(AgentConfigurationInfoTest, PrintedFormReadsBackEqual) {
    const std::string text = R"({"profile":3,"showIcon":true,
        "communication":{"port":8443,"registerPeriod":10,"isEnableServerNotification":true,
                         "serverNotificationUrl":"https://n/x","remoteMessaging":"{\"a\":1}","serverAddress":["https://a/","https://b/"]},
        "tabulo":{"excludedPaths":["/tmp","/var"],"tabuloInventory":{"period":3600,"startTime":1700000000}},
        "patchro":{"inventory":{"period":1},"synchronization":{"period":2}},
        "voltaro":{"inventory":{"period":4}},"delvar":{},
        "meterix":{"softwareUsageConfig":{"days":[1,2],"softwareList":[{"product":"p","version":"1","exeFileName":"e"}]}},
        "helvio":{"showIcon":"true","proxyIPAddress":"10.0.0.1","proxyUser":"u","proxyPassword":"pw","portKontrel":5050},
        "additionalSurveyFields":{"desktop":true}})";
    const auto configuration = Read(text);
    const auto printed = Print(configuration);
    const auto again = Read(printed);
    EXPECT_EQ(again, configuration);
    EXPECT_EQ(Print(again), printed);
    EXPECT_EQ(again.communication.remoteMessaging, R"({"a":1})");
    EXPECT_EQ(again.helvio->proxyPort, 3128);
    EXPECT_EQ(again.showIcon, true);
}

TEST_F(AgentConfigurationInfoTest, ShowIconIsOnlyEverSetToTrue) {
    AgentConfigurationInfo configuration;
    configuration.showIcon = true;
    configuration = std::string(R"({"profile":1,"communication":{"port":1},"showIcon":false})");
    EXPECT_EQ(configuration.showIcon, true);

    const auto fresh = Read(R"({"profile":1,"communication":{"port":1},"showIcon":false})");
    EXPECT_FALSE(fresh.showIcon.has_value());
    EXPECT_EQ(Print(fresh).find("showIcon"), std::string::npos);
}

TEST_F(AgentConfigurationInfoTest, BadProfilesRaiseAndLeaveTheRecordAsItWas) {
    AgentConfigurationInfo configuration = Read(R"({"profile":5,"communication":{"port":80,"serverAddress":["A"]}})");
    const AgentConfigurationInfo before = configuration;
    const struct {
        const char* text;
        const char* kind;
    } cases[] = {
        {R"({"profile":)", "parse"},
        {R"(not json)", "parse"},
        {R"({"communication":{"port":1}})", "path"},
        {R"({"profile":6})", "path"},
        {R"({"profile":6,"communication":{}})", "path"},
        {R"({"profile":6,"communication":{"port":"-1"}})", "data"},
        {R"({"profile":"x","communication":{"port":1}})", "data"},
        {R"({"profile":6,"communication":{"port":1,"serverAddress":["B"]},"showIcon":"maybe"})", "data"},
        {R"({"profile":6,"communication":{"port":1},"helvio":{"showIcon":"maybe"}})", "data"},
        {R"({"profile":6,"communication":{"port":1},"additionalSurveyFields":{"laptop":"2"}})", "data"},
    };
    for (const auto& c : cases) {
        const std::string kind = c.kind;
        try {
            configuration = std::string(c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const boost::property_tree::json_parser_error&) {
            EXPECT_EQ(kind, "parse") << c.text;
        } catch (const boost::property_tree::ptree_bad_path&) {
            EXPECT_EQ(kind, "path") << c.text;
        } catch (const boost::property_tree::ptree_bad_data&) {
            EXPECT_EQ(kind, "data") << c.text;
        }
        EXPECT_EQ(configuration, before) << c.text;
    }
}

TEST_F(AgentConfigurationInfoTest, UnknownKeysAreIgnoredAndNullTextsReadAsNull) {
    const auto configuration =
        Read(R"({"profile":1,"future":{"x":1},"communication":{"port":1,"serverNotificationUrl":null,"other":2}})");
    EXPECT_EQ(configuration.communication.serverNotificationUrl, "null");
}

TEST_F(AgentConfigurationInfoTest, EmptyTextChangesNothing) {
    auto configuration = Read(R"({"profile":5,"communication":{"port":80}})");
    const auto before = configuration;
    configuration = std::string();
    EXPECT_EQ(configuration, before);
}

TEST_F(AgentConfigurationInfoTest, InMemoryTextsAreNeitherReadNorPrinted) {
    AgentConfigurationInfo configuration;
    configuration.communication.serverAddressInUse = "https://node";
    configuration.communication.tenantAlias = "tenant";
    configuration.communication.communicationNodeAddress = "https://node";
    configuration.communication.configuredServerAddress = "https://a";
    const auto printed = Print(configuration);
    EXPECT_EQ(printed.find("node"), std::string::npos);
    EXPECT_EQ(printed.find("tenant"), std::string::npos);
    configuration = std::string(R"({"profile":1,"communication":{"port":1,"serverAddressInUse":"x"}})");
    EXPECT_EQ(configuration.communication.serverAddressInUse, "https://node");
    EXPECT_EQ(configuration.communication.tenantAlias, "tenant");
}

TEST_F(AgentConfigurationInfoTest, LogLineMasksTheProxyPassword) {
    Logger::GetInstance()->SetLogNameAndLevel();
    const std::string text =
        R"({"profile":1,"communication":{"port":1},"helvio":{"proxyIPAddress":"p","proxyPassword" : "s3cr\"et"}})";
    const auto configuration = Read(text);
    EXPECT_EQ(configuration.helvio->proxyPassword, "s3cr\"et");
    const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), "Reading json => ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message.find("s3cr"), std::string::npos);
    EXPECT_NE(lines[0].message.find(R"("proxyPassword" : "****"})"), std::string::npos) << lines[0].message;
    EXPECT_NE(lines[0].message.find(" <="), std::string::npos);
}

TEST(AgentConfigurationMask, MasksEveryPasswordMemberAndNothingElse) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {R"({"proxyPassword":"a"})", R"({"proxyPassword":"****"})"},
        {R"({"proxyPassword":123,"x":1})", R"({"proxyPassword":"****","x":1})"},
        {R"({"proxyPassword":"a\\","b":{"proxyPassword":"c"}})",
         R"({"proxyPassword":"****","b":{"proxyPassword":"****"}})"},
        {R"({"user":"proxyPassword"})", R"({"user":"proxyPassword"})"},
        {R"({"proxyPassword":"unterminated)", R"({"proxyPassword":"****")"},
        {R"(no password here)", R"(no password here)"},
    };
    for (const auto& c : cases) EXPECT_EQ(AgentConfigurationInfo::MaskForLog(c.in), c.out) << c.in;
}

TEST(AgentConfigurationInfoCopy, CopiesAreDeepAndEqual) {
    AgentConfigurationInfo original;
    original.helvio = Korvel::Common::HelvioConfigurationInfo();
    original.helvio->proxyUser = "u";
    AgentConfigurationInfo copy = original;
    EXPECT_EQ(copy, original);
    copy.helvio->proxyUser = "v";
    EXPECT_NE(copy, original);
    EXPECT_EQ(original.helvio->proxyUser, "u");
}

}  // namespace
