#include "Base/Common/Util/AgentVersion.h"
#include "Base/Common/Util/Logger.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

namespace {

using Korvel::Testing::FindLogLines;
using Korvel::Testing::TestRoot;

TEST(ModuleWords, KnownCodesAndUnknownOnes) {
    TestRoot root;
    Korvel::Common::Logger::GetInstance()->SetLogNameAndLevel();
    const std::vector<std::pair<unsigned, std::string>> words{
        {0, "Agent"}, {1, "TABULO"}, {6, "METERIX"}, {8, "DELVAR"}, {28, "PATCHRO"}, {30, "HELVIO"}, {31, "VOLTARO"}};
    for (const auto& [code, word] : words) EXPECT_EQ(GetModuleName(code), word);

    EXPECT_EQ(GetModuleName(2), "");
    const auto errors = FindLogLines(root.LogFile(), "Unable to find name for module 2");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, "ERR");
}

TEST(AgentVersion, TextAndMajorComparison) {
    TestRoot root;
    auto* logger = Korvel::Common::Logger::GetInstance();
    logger->SetLogNameAndLevel();
    EXPECT_EQ(GetAgentVersion(), "9.25.2.2");

    double matching = 11.5;
    EXPECT_TRUE(CompareAgentMajorVersion(matching));
    double other = 9.25;
    EXPECT_FALSE(CompareAgentMajorVersion(other));
    EXPECT_TRUE(FindLogLines(root.LogFile(), "Not a valid version").empty());  // level 5 is above the default

    Korvel::Testing::WriteFile(root.ServiceDir("logs") / "LogLevel.log", "5");
    logger->ResetLogLevel();
    EXPECT_FALSE(CompareAgentMajorVersion(other));
    EXPECT_EQ(FindLogLines(root.LogFile(), "Not a valid version").size(), 1u);
}

}  // namespace
