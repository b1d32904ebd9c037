#include "Modules/VOLTARO/Restrictions/UsbMonitor.h"
#include "Modules/VOLTARO/Restrictions/UsbTrack.h"
#include "Tests/Voltaro/VoltaroTesting.h"

#include <barrier>
#include <thread>

namespace {

using Korvel::Voltaro::UsbMonitor;
using Korvel::Voltaro::UsbTrack;

class UsbTrackTest : public Korvel::Testing::VoltaroShellFixture {};

TEST_F(UsbTrackTest, ASecondStartFindsTheWorkerRunningUntilAStopJoinsIt) {
    UsbTrack track;
    track.StartUsbTrack();
    track.StartUsbTrack();
    EXPECT_TRUE(track.IsRunning());
    EXPECT_EQ(Messages("USB Track"),
              (std::vector<std::string>{"USB Track start running", "USB Track already running"}));
    track.StopUsbTrack();
    EXPECT_FALSE(track.IsRunning());
    // Once stopped, a start gives a new worker.
    track.StartUsbTrack();
    EXPECT_TRUE(track.IsRunning());
    track.StopUsbTrack();
    EXPECT_EQ(Messages("USB Track start running").size(), 2u);
    EXPECT_EQ(Messages("USB Track stop running").size(), 2u);
    EXPECT_EQ(Messages("USB Track already running").size(), 1u);
    // Two workers ran, each stop called Stop().
    EXPECT_EQ(Messages("Only Windows ").size(), 4u);
    EXPECT_EQ(Levels("USB Track start running"), (std::vector<std::string>{"DBG", "DBG"}));
}

TEST_F(UsbTrackTest, StartsFromManyThreadsGiveOneWorker) {
    for (int round = 0; round < 20; ++round) {
        UsbTrack track;
        constexpr int kThreads = 8;
        std::barrier start(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&] {
                start.arrive_and_wait();
                track.StartUsbTrack();
            });
        for (auto& thread : threads) thread.join();
        track.StopUsbTrack();
    }
    EXPECT_EQ(Messages("USB Track start running").size(), 20u);
    EXPECT_EQ(Messages("USB Track already running").size(), 20u * 7u);
}

TEST_F(UsbTrackTest, AStopWithoutAWorkerOnlyLogs) {
    UsbTrack track;
    track.StopUsbTrack();
    EXPECT_FALSE(track.IsRunning());
    EXPECT_EQ(Messages("USB Track"), std::vector<std::string>{"USB Track stop running"});
    EXPECT_EQ(Messages("Only Windows"), std::vector<std::string>{"Only Windows "});
}

// Destroying a started track without a stop used to end the process (an attached thread object).
TEST_F(UsbTrackTest, DestroyingAStartedTrackJoinsItsWorker) {
    {
        UsbTrack track;
        track.StartUsbTrack();
    }
    EXPECT_EQ(Messages("USB Track"), std::vector<std::string>{"USB Track start running"});
    EXPECT_EQ(Messages("Only Windows ").size(), 2u);
}

TEST_F(UsbTrackTest, TheMonitorStartsBothRestrictionsAndKeepsItsFlag) {
    UsbMonitor monitor(true);
    EXPECT_TRUE(monitor.Restriction());
    EXPECT_EQ(Messages("Start restrictions policy"), std::vector<std::string>{"Start restrictions policy"});
    EXPECT_EQ(Levels("Only Windows"), (std::vector<std::string>{"ERR", "ERR"}));
    monitor.StopMonitor();
    EXPECT_EQ(Levels("Only Windows").size(), 3u);
    EXPECT_FALSE(UsbMonitor(false).Restriction());
}

}  // namespace
