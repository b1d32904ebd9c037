#include "CORE/IdentificationSystem/Private/FirstInventory/CollectorRules.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/CommandLineWrapper.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

namespace {

using Korvel::Common::CommandLineWrapper;
using Korvel::Common::ICommandLineWrapper;

TEST(CommandLineWrapperTest, GivesTheOutputWithOneLineFeedRemoved) {
    Korvel::Testing::TestRoot root;
    root.UseHostCommandRunner();
    const struct {
        const char* command;
        const char* output;
    } cases[] = {
        {"true", ""},
        {"printf 'a\\n'", "a"},
        {"printf 'a'", "a"},
        {"printf 'a\\n\\n'", "a\n"},
        {"printf 'one\\ntwo\\n'", "one\ntwo"},
        {"echo err >&2", ""},
        {"exit 3", ""},
    };
    std::unique_ptr<ICommandLineWrapper> wrapper = std::make_unique<CommandLineWrapper>();
    for (const auto& c : cases) EXPECT_EQ(wrapper->RunCommand(c.command), c.output) << c.command;
}

TEST(CommandLineWrapperTest, RunsThroughTheCommandSeam) {
    Korvel::Testing::TestRoot root;
    root.commandRunner->Answer("sysctl -n hw.ncpu", "8\n");
    EXPECT_EQ(CommandLineWrapper().RunCommand("sysctl -n hw.ncpu"), "8");
    EXPECT_EQ(root.commandRunner->Calls(), std::vector<std::string>{"sysctl -n hw.ncpu"});
}

TEST(CollectorRulesTest, AnEmptyAccessObjectIsRefusedWithTheCollectorsText) {
    for (const char* refusal : {Korvel::CORE::SYSTEM_IS_NULL, Korvel::CORE::COMMAND_LINE_IS_NULL}) {
        try {
            Korvel::CORE::RequireAccess(std::unique_ptr<ICommandLineWrapper>(), refusal);
            ADD_FAILURE() << "no exception for " << refusal;
        } catch (const std::logic_error& error) {
            EXPECT_STREQ(error.what(), refusal);
        }
    }
    EXPECT_STREQ(Korvel::CORE::SYSTEM_IS_NULL, "System cannot be nullptr");
    EXPECT_STREQ(Korvel::CORE::COMMAND_LINE_IS_NULL, "command line is null");

    auto wrapper = std::make_unique<CommandLineWrapper>();
    auto* given = wrapper.get();
    EXPECT_EQ(Korvel::CORE::RequireAccess(std::move(wrapper), Korvel::CORE::SYSTEM_IS_NULL).get(), given);
}

}  // namespace
