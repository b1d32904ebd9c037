// The user core's module waits in real time, once: a metering module that never loads ends the
// process after five waits of five seconds, the asset-inventory module's wait before them.
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "CORE/Core/CoreUser.h"
#include "Tests/CoreModuleSystem/ModuleTesting.h"
#include "Tests/Support/FakeCoreFactory.h"
#include "Tests/UserProgram/UserCoreTesting.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

TEST(CoreUserRealTimeTest, AModuleThatNeverLoadsEndsTheProcessAfterTwentyFiveSeconds) {
    GTEST_FLAG_SET(death_test_style, "fast");
    Korvel::Testing::ModuleRoot modules;
    modules.root.UseHostClock();
    std::filesystem::create_directories(modules.root.ServiceDir("logs"));
    Korvel::Testing::LogAtLevel(5);
    modules.root.commandRunner->Answer("pgrep Korvel.Agent", "", 1);
    modules.Place("FixtureOne", "Korvel.Agent.Tabulo.Library.so");
    auto factory = std::make_shared<Korvel::Testing::FakeCoreFactory>();
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EXIT(Korvel::Testing::StartAndRunUntilSigterm([&] {
                    return std::make_unique<Korvel::CORE::CoreUser>(
                        R"({"profile":"42","communication":{"port":"9025"}})", factory);
                }),
                testing::ExitedWithCode(255), "");
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    // One wait for product 1, five for product 6.
    EXPECT_GE(elapsed, 30s);
    EXPECT_LT(elapsed, 60s);
    EXPECT_EQ(modules.Count("Attempt 5. METERIX"), 1u);
    EXPECT_EQ(modules.Count("No module available METERIX!"), 1u);
    EXPECT_EQ(modules.Count("About to exit due to SIGTERM"), 1u);
}

}  // namespace
