#include "Base/Common/IO/IOService.h"
#include "Base/Common/IO/IOServiceTimeout.h"
#include "Base/Common/IO/IOTimeOut.h"
#include "Base/Common/IO/OperationTimeOut.h"
#include "Tests/IO/IoTestHelpers.h"

#include <utility>

#include <gtest/gtest.h>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>

using namespace std::chrono_literals;
using namespace Korvel::Common::IO;
using namespace Korvel::Testing;

namespace {

bool ThrowsTimedOut(const std::function<void()>& check) {
    try {
        check();
    } catch (const boost::system::system_error& error) {
        return error.code() == boost::asio::error::timed_out;
    }
    return false;
}

}  // namespace

TEST(IOTimeOut, FiresAfterItsTicksAndCheckThrows) {
    TestRoot root;
    std::atomic<bool> fired{false};
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point firedAt;
    IOTimeOut watchdog(25ms, [&] {
        firedAt = std::chrono::steady_clock::now();
        fired = true;
    });
    EXPECT_FALSE(ThrowsTimedOut([&] { watchdog.Check(); }));
    ASSERT_TRUE(WaitFor([&] { return ThrowsTimedOut([&] { watchdog.Check(); }); }, 1000ms));
    EXPECT_TRUE(fired);
    EXPECT_GE(firedAt - start, 20ms);
    EXPECT_EQ(watchdog.GetErrorCode(), boost::asio::error::timed_out);
}

TEST(IOTimeOut, ShortDurationsFireAtOnceAndNonPositiveNever) {
    TestRoot root;
    for (int ms : {1, 5, 9}) {
        std::atomic<bool> fired{false};
        IOTimeOut watchdog(std::chrono::milliseconds(ms), [&] { fired = true; });
        EXPECT_TRUE(WaitFor([&] { return ThrowsTimedOut([&] { watchdog.Check(); }); }, 200ms)) << ms;
        EXPECT_TRUE(fired) << ms;
    }
    for (int ms : {0, -5}) {
        std::atomic<bool> fired{false};
        IOTimeOut watchdog(std::chrono::milliseconds(ms), [&] { fired = true; });
        std::this_thread::sleep_for(30ms);
        EXPECT_FALSE(fired) << ms;
        EXPECT_NO_THROW(watchdog.Check());
    }
}

TEST(IOTimeOut, DestructionBeforeTheTimeIsQuickAndSilent) {
    TestRoot root;
    std::atomic<bool> fired{false};
    std::chrono::steady_clock::duration took;
    {
        auto watchdog = std::make_unique<IOTimeOut>(30000ms, [&] { fired = true; });
        std::this_thread::sleep_for(15ms);
        const auto start = std::chrono::steady_clock::now();
        watchdog.reset();
        took = std::chrono::steady_clock::now() - start;
    }
    EXPECT_LT(took, 50ms);
    EXPECT_FALSE(fired);
}

TEST(IOServiceTimeout, FiresOnTheServiceAndNeverAfterDestruction) {
    TestRoot root;
    IOService service;
    service.Start();
    std::atomic<bool> fired{false};
    {
        IOServiceTimeout watchdog(service, 20ms, [&] { fired = true; });
        ASSERT_TRUE(WaitFor([&] { return fired.load(); }, 2000ms));
        EXPECT_TRUE(ThrowsTimedOut([&] { watchdog.Check(); }));
        EXPECT_EQ(watchdog.GetErrorCode(), boost::asio::error::timed_out);
    }
    std::atomic<bool> late{false};
    {
        IOServiceTimeout watchdog(service, 30ms, [&] { late = true; });
    }
    IOServiceTimeout never(service, 0ms, [&] { late = true; });
    ASSERT_TRUE(WaitFor([&] { return service.TimerCount() == 0; }, 2000ms));
    EXPECT_FALSE(late);
    EXPECT_NO_THROW(never.Check());
}

TEST(IOServiceTimeout, ThrowingCallbackIsLogged) {
    TestRoot root;
    LogAtLevel("4");
    IOService service;
    service.Start();
    IOServiceTimeout watchdog(service, 5ms, [] { throw std::runtime_error("late"); });
    ASSERT_TRUE(WaitFor([&] { return CountLog(root, "Error en callback: late") == 1; }, 2000ms));
}

TEST(OperationTimeOut, RunsTheCallersContextAndFiresOnce) {
    TestRoot root;
    LogAtLevel("4");
    boost::asio::io_context context;
    std::atomic<int> fired{0};
    {
        OperationTimeOut watchdog(context, 20ms, [&] {
            ++fired;
            throw std::runtime_error("handler failed");
        });
        ASSERT_TRUE(WaitFor([&] { return fired == 1; }, 2000ms));
        ASSERT_TRUE(WaitFor([&] { return CountLog(root, "Error on timeout handler: handler failed") == 1; }));
    }
    EXPECT_TRUE(context.stopped());
}

TEST(OperationTimeOut, DestroyedBeforeItsTimeNeverFires) {
    TestRoot root;
    boost::asio::io_context context;
    std::atomic<bool> fired{false};
    const auto start = std::chrono::steady_clock::now();
    {
        OperationTimeOut watchdog(context, 300000ms, [&] { fired = true; });
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
    EXPECT_FALSE(fired);
    EXPECT_TRUE(context.stopped());
}
