#include "Base/Common/Util/ResourceManager.h"

#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

using Korvel::Common::ResourceManager;
using namespace std::chrono_literals;

namespace {

TEST(ResourceManager, PausesAfterWorkStretch) {
    for (const auto& [threads, pause] : {std::pair{8u, 200ms}, std::pair{1u, 330ms}}) {
        Korvel::Testing::TestRoot root;
        root.hostFacts->hardwareThreads = threads;
        ResourceManager manager;
        root.clock->Advance(670ms);
        manager.LimitResource();
        EXPECT_TRUE(root.sleeper->Sleeps().empty());
        root.clock->Advance(1ms);
        manager.LimitResource();
        ASSERT_EQ(root.sleeper->Sleeps().size(), 1u);
        EXPECT_EQ(root.sleeper->Sleeps()[0], pause);
        // The next pause comes after more than 670 ms counted from the previous one (sleep included).
        root.clock->Advance(670ms - pause);
        manager.LimitResource();
        EXPECT_EQ(root.sleeper->Sleeps().size(), 1u);
        root.clock->Advance(1ms);
        manager.LimitResource();
        EXPECT_EQ(root.sleeper->Sleeps().size(), 2u);
    }
}

TEST(ResourceManager, StoppedWatchSleepsAtMostOnceMore) {
    Korvel::Testing::TestRoot root;
    ResourceManager manager;
    root.clock->Advance(5000ms);
    EXPECT_EQ(manager.EndResourceUsage(), 5000);
    root.clock->Advance(5000ms);
    EXPECT_EQ(manager.GetCurrentUsageTime(), 5000);
    for (int i = 0; i < 5; ++i) manager.LimitResource();
    EXPECT_EQ(root.sleeper->Sleeps().size(), 1u);
}

}  // namespace
