#include "Base/Common/IO/IOService.h"
#include "Tests/IO/IoTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <vector>

using namespace std::chrono_literals;
using Korvel::Common::IO::IOService;
using namespace Korvel::Testing;

TEST(IOService, PostOnlyRunsWhileRunning) {
    TestRoot root;
    LogAtLevel("8");
    std::atomic<int> runs{0};
    {
        IOService service;
        service.Post([&] { ++runs; });
        EXPECT_FALSE(service.Post(1, [&] { ++runs; }));
        service.Start();
        service.Post([&] { ++runs; });
        ASSERT_TRUE(WaitFor([&] { return runs == 1; }));
        service.Stop();
        service.Post([&] { ++runs; });
        EXPECT_FALSE(service.Post(2, [&] { ++runs; }));
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(CountLog(root, "IOService"), 0u);
}

TEST(IOService, SameIdIsRefusedWhilePendingAndFreeAfterwards) {
    TestRoot root;
    IOService service;
    service.Start();
    std::promise<void> release;
    auto gate = release.get_future().share();
    std::atomic<int> first{0}, second{0};
    std::atomic<int> insideResult{-1};
    ASSERT_TRUE(service.Post(7, [&, gate] {
        gate.wait();
        insideResult = service.Post(7, [&] { ++second; }) ? 1 : 0;
        ++first;
    }));
    EXPECT_FALSE(service.Post(7, [&] { ++second; }));
    EXPECT_TRUE(service.Post(8, [&] {}));  // another id is accepted meanwhile
    release.set_value();
    ASSERT_TRUE(WaitFor([&] { return first == 1; }));
    EXPECT_EQ(insideResult, 0);
    ASSERT_TRUE(WaitFor([&] { return service.Post(7, [&] { ++second; }); }));
    ASSERT_TRUE(WaitFor([&] { return second == 1; }));
}

TEST(IOService, ThrowingTaskIsLoggedAndTheNextOneRunsAndIdIsReleased) {
    TestRoot root;
    LogAtLevel("4");
    IOService service;
    service.Start();
    std::atomic<bool> next{false};
    ASSERT_TRUE(service.Post(3, [] { throw std::runtime_error("boom"); }));
    service.Post([&] { next = true; });
    ASSERT_TRUE(WaitFor([&] { return next.load(); }));
    EXPECT_TRUE(service.Post(3, [] {}));
    const auto lines = FindLogLines(root.LogFile(), "Error on IOService: boom");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "ERR");
}

TEST(IOService, ScheduleRunsOnceAfterItsDelayAndDropsItsTimer) {
    TestRoot root;
    IOService service;
    std::atomic<int> runs{0};
    std::atomic<int> zeroRuns{0};
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point ranAt;
    service.Schedule(
        [&] {
            ranAt = std::chrono::steady_clock::now();
            ++runs;
        },
        1500ms);
    service.Schedule([&] { ++zeroRuns; }, 0ms);  // scheduled while idle, runs after Start
    EXPECT_EQ(service.TimerCount(), 2u);
    service.Start();
    ASSERT_TRUE(WaitFor([&] { return zeroRuns == 1; }));
    ASSERT_TRUE(WaitFor([&] { return runs == 1; }, 4000ms));
    EXPECT_GE(ranAt - start, 1500ms);
    ASSERT_TRUE(WaitFor([&] { return service.TimerCount() == 0; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(runs, 1);
}

TEST(IOService, StopWithWaitingTimersAndQueuedTasksRunsNone) {
    TestRoot root;
    std::atomic<int> runs{0};
    std::atomic<bool> started{false};
    {
        IOService service;
        service.Start();
        service.Schedule([&] { ++runs; }, 30ms);
        service.Post([&] {
            started = true;
            std::this_thread::sleep_for(100ms);
        });
        service.Post([&] { ++runs; });
        ASSERT_TRUE(WaitFor([&] { return started.load(); }));
        service.Stop();  // returns once the running task has ended
        std::this_thread::sleep_for(60ms);
    }
    EXPECT_EQ(runs, 0);
}
