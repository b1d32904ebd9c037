// One run at a time, and a request that comes during a pass makes exactly one more pass.
#include "Base/Common/Util/CoalescedRun.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using Korvel::Common::CoalescedRun;

TEST(CoalescedRunTest, RequestsDuringAPassMakeOneMorePassAndEndAtOnce) {
    CoalescedRun run;
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    int passes = 0;
    auto first = std::async(std::launch::async, [&] {
        return run.Run([&] {
            if (++passes == 1) {
                entered.set_value();
                released.wait();
            }
            return true;
        });
    });
    entered.get_future().wait();
    // Three late callers: none runs the pass, each returns at once.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(run.Run([] { return ADD_FAILURE(), true; }));
    release.set_value();
    EXPECT_TRUE(first.get());
    EXPECT_EQ(passes, 2);
    // Nothing was asked during the second pass: the next call is a run of its own, of one pass.
    EXPECT_TRUE(run.Run([&] { return ++passes, true; }));
    EXPECT_EQ(passes, 3);
}

TEST(CoalescedRunTest, APassThatSaysStopEndsTheRunEvenWhenAskedAgain) {
    CoalescedRun run;
    int passes = 0;
    EXPECT_TRUE(run.Run([&] {
        ++passes;
        // A request from inside the pass, as from another thread while it runs.
        EXPECT_FALSE(run.Run([] { return ADD_FAILURE(), true; }));
        return false;
    }));
    EXPECT_EQ(passes, 1);
    // The request waits for the next call, which runs (the lock was let go).
    EXPECT_TRUE(run.Run([&] { return ++passes, true; }));
    EXPECT_EQ(passes, 2);
}

}  // namespace
