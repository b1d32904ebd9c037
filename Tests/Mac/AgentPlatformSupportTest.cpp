#include "Base/Common/Mac/AgentPlatformSupport.h"
#include "Base/Common/Util/Logger.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestCaseName.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

namespace {

using Korvel::Common::AgentPlatformSupport;
using Korvel::Testing::FindLogLines;
using Korvel::Testing::TestRoot;

struct PlatformCase {
    std::string fixture;
    bool supported;
    std::string detected;
};

class PlatformCheckTest : public testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformCheckTest, ComparesTheSwVersVersionWithTheMinimum) {
    TestRoot root;
    Korvel::Common::Logger::GetInstance()->SetLogNameAndLevel();
    root.commandRunner->AnswerWithFixture("sw_vers -productName 2>/dev/null", "tools/sw_vers/productName.txt");
    root.commandRunner->AnswerWithFixture("sw_vers -productVersion 2>/dev/null",
                                          "tools/sw_vers/productVersion-" + GetParam().fixture + ".txt");

    EXPECT_EQ(AgentPlatformSupport::IsSupported(), GetParam().supported);

    const auto log = root.LogFile();
    EXPECT_EQ(FindLogLines(log, "Checking agent platform support on macOS").size(), 1u);
    EXPECT_EQ(FindLogLines(log, "Detected platform: macOS").size(), 1u);
    EXPECT_EQ(FindLogLines(log, "Detected version: " + GetParam().detected).size(), 1u);
    EXPECT_EQ(FindLogLines(log, "Minimum supported macOS version: 10.12").size(), 1u);
    const auto verdict =
        FindLogLines(log, GetParam().supported ? "platform is supported" : "platform is not supported");
    ASSERT_EQ(verdict.size(), 1u);
    EXPECT_EQ(verdict[0].level, GetParam().supported ? "INF" : "WRN");
}

INSTANTIATE_TEST_SUITE_P(Versions, PlatformCheckTest,
                         testing::Values(PlatformCase{"10.12", true, "10.12"}, PlatformCase{"10.12.0", true, "10.12.0"},
                                         PlatformCase{"10.11.6", false, "10.11.6"},
                                         PlatformCase{"13.4.1", true, "13.4.1"},
                                         PlatformCase{"empty", true, "unknown"}),
                         [](const auto& info) {
                             return Korvel::Testing::TestCaseName(info.index, info.param.fixture);
                         });

TEST(AgentPlatformSupport, VersionTexts) {
    EXPECT_EQ(AgentPlatformSupport::ExtractNumericVersion("ProductVersion: 14.2.1"), "14.2.1");
    EXPECT_EQ(AgentPlatformSupport::ExtractNumericVersion("14.2."), "14.2");
    EXPECT_EQ(AgentPlatformSupport::ExtractNumericVersion("14.2.1 (23C71)"), "14.2.1");
    EXPECT_EQ(AgentPlatformSupport::ExtractNumericVersion("no digits"), "");
    EXPECT_EQ(AgentPlatformSupport::ParseVersionParts("10..x.3."), (std::vector<int>{10, 0, 0, 3}));
    EXPECT_TRUE(AgentPlatformSupport::ParseVersionParts("").empty());
    EXPECT_TRUE(AgentPlatformSupport::IsVersionGreaterOrEqual("10.12", "10.12.0"));
    EXPECT_TRUE(AgentPlatformSupport::IsVersionGreaterOrEqual("10.12.0", "10.12"));
    EXPECT_FALSE(AgentPlatformSupport::IsVersionGreaterOrEqual("10.9", "10.12"));
}

TEST(AgentPlatformSupport, ReleaseValues) {
    const std::string content = "NAME_EXTRA=no\nNAME=\"Debian GNU/Linux\"\nID=debian\n";
    EXPECT_EQ(AgentPlatformSupport::ExtractOsReleaseValue(content, "NAME"), "Debian GNU/Linux");
    EXPECT_EQ(AgentPlatformSupport::ExtractOsReleaseValue(content, "VERSION"), "");
    EXPECT_EQ(AgentPlatformSupport::NormalizePlatformValue("  Debian \n"), "debian");
}

}  // namespace
