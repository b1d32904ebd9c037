#include "CORE/ModuleSystem/ModuleManager.h"
#include "CORE/ModuleSystem/ModuleValidator.h"
#include "Tests/CoreModuleSystem/ModuleTesting.h"

#include <gtest/gtest.h>

namespace {

using Korvel::Common::ActionParameters;
using Korvel::CORE::ModuleManager;
using Korvel::CORE::ModuleValidator;
using Korvel::Testing::ModuleRoot;

class ModuleReleaseSlowTest : public testing::Test, public ModuleRoot {
protected:
    /// A loader of the slow fixture whose module destructor takes `delayMs`.
    std::unique_ptr<ModuleManager> SlowLoader(std::uint32_t delayMs) {
        Place("FixtureHelvio", "Korvel.Agent.Helvio.Library.so");
        auto manager = std::make_unique<ModuleManager>(dependencies);
        ActionParameters delay;
        delay.Set<std::uint32_t>("DelayMs", delayMs);
        manager->GetModuleObject(static_cast<ProductCodes>(30)).lock()->GetAction(9001, delay);
        return manager;
    }
    /// Whether the line with `first` precedes the line with `second` in the log.
    bool Before(const std::string& first, const std::string& second) const {
        const auto lines = Korvel::Testing::ReadLogLines(root.LogFile());
        std::size_t a = lines.size(), b = lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (a == lines.size() && lines[i].find(first) != std::string::npos) a = i;
            if (b == lines.size() && lines[i].find(second) != std::string::npos) b = i;
        }
        return a < lines.size() && b < lines.size() && a < b;
    }
};

TEST_F(ModuleReleaseSlowTest, AModuleSlowerThanTheReleaseDelayIsLoggedAndStillAwaited) {
    SlowLoader(2000).reset();
    const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), "Timeout unloading module");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "ERR");
    EXPECT_EQ(Count("Fixture 30 destructor ends"), 1u);  // the destructor returned after it
    EXPECT_TRUE(Before("Timeout unloading module", "Fixture 30 destructor ends"));
}

TEST_F(ModuleReleaseSlowTest, ALoaderSlowerThanTheValidatorsWaitIsLoggedAndStillAwaited) {
    { ModuleValidator validator(SlowLoader(3000)); }
    const auto lines = Korvel::Testing::FindLogLines(root.LogFile(), "Timeout releasing moduleManager");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "ERR");
    EXPECT_TRUE(Before("Timeout releasing moduleManager", "Fixture 30 destructor ends"));
    EXPECT_EQ(Count("Module 30 has been released"), 1u);
}

}  // namespace
