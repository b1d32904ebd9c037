// The location step: a service that is off, a fix at the first or a later read, no fix at all, a
// read that throws, and one that never answers (the bounded wait, the worker left running).

#include "Modules/TABULO/Inventory/GeoLocationCommon.h"
#include "Tests/Tabulo/CollectorsTesting.h"

#include <thread>

namespace {

using namespace Korvel::Testing;
using Korvel::Common::Platform::LocationFix;
using Korvel::Tabulo::GeoLocationCommon;
using Korvel::Tabulo::GeoLocationPoint;

class GeoLocationTest : public CollectorTest {
protected:
    std::size_t SecondSleeps() const {
        std::size_t count = 0;
        for (const auto sleep : root.sleeper->Sleeps()) count += sleep == std::chrono::seconds(1) ? 1 : 0;
        return count;
    }
};

TEST_F(GeoLocationTest, ServicesOffGiveTheZeroPointWithoutAQuery) {
    const GeoLocationPoint point = GeoLocationCommon().GetLocation();
    EXPECT_TRUE(point.IsZero());
    EXPECT_EQ(Levels("Location Services of this device are disabled"), std::vector<std::string>{"ERR"});
    EXPECT_EQ(root.locationService->Starts(), 0);
    EXPECT_EQ(root.locationService->Reads(), 0);
}

TEST_F(GeoLocationTest, AFixIsReadAtOnceOrAfterASleepPerEmptyRead) {
    root.locationService->Script(LocationFix{-3.7038, 40.4168, 667.5, -1});
    GeoLocationPoint point = GeoLocationCommon().GetLocation();
    EXPECT_DOUBLE_EQ(point.longitude, -3.7038);
    EXPECT_DOUBLE_EQ(point.latitude, 40.4168);
    EXPECT_DOUBLE_EQ(point.height, 667.5);
    EXPECT_DOUBLE_EQ(point.acceleration, -1);
    EXPECT_EQ(SecondSleeps(), 0u);
    EXPECT_EQ(root.locationService->Stops(), 1);

    root.locationService->Script(LocationFix{1, 2, 3, 4}, root.locationService->Reads() + 4);
    point = GeoLocationCommon().GetLocation();
    EXPECT_DOUBLE_EQ(point.acceleration, 4);
    EXPECT_EQ(SecondSleeps(), 3u);
    EXPECT_EQ(root.locationService->Starts(), 2);
    EXPECT_EQ(root.locationService->Stops(), 2);
}

TEST_F(GeoLocationTest, SixEmptyReadsGiveTheZeroPointAndTwoWarnings) {
    root.locationService->Script(std::nullopt);
    EXPECT_TRUE(GeoLocationCommon().GetLocation().IsZero());
    EXPECT_EQ(root.locationService->Reads(), 6);
    EXPECT_EQ(SecondSleeps(), 5u);
    EXPECT_EQ(Levels("The agent can't find the location of this device."), std::vector<std::string>{"WRN"});
    EXPECT_EQ(Levels("Please check if your device has at least the WiFi on"), std::vector<std::string>{"WRN"});
    EXPECT_EQ(root.locationService->Stops(), 1);
}

TEST_F(GeoLocationTest, AThrowingQueryGivesTheZeroPoint) {
    root.locationService->ThrowOnRead();
    EXPECT_TRUE(GeoLocationCommon().GetLocation().IsZero());
    EXPECT_EQ(Levels("Unable to get location information unknown ex"), std::vector<std::string>{"ERR"});
    EXPECT_EQ(root.locationService->Stops(), 1);
}

TEST_F(GeoLocationTest, AHangingQueryEndsTheWaitAtTheBoundAndBlocksNoLaterCall) {
    root.UseHostClock();  // the bound runs on real time here
    const auto service = root.locationService;
    service->BlockOnRead();
    const GeoLocationCommon location(std::chrono::milliseconds(50));
    EXPECT_TRUE(location.GetLocation().IsZero());
    EXPECT_EQ(Levels("Unable to get location information"), std::vector<std::string>{"ERR"});
    EXPECT_EQ(Levels("possible memory leak"), std::vector<std::string>{"DBG"});
    EXPECT_EQ(service->Stops(), 0);  // the worker still waits for its read

    EXPECT_TRUE(location.GetLocation().IsZero());  // at once: the earlier query still runs
    EXPECT_EQ(service->Starts(), 1);

    service->Script(LocationFix{1, 2, 3, 4});
    service->Unblock();
    EXPECT_TRUE(service->WaitForStops(1, std::chrono::seconds(30)));
    for (int wait = 0; wait < 3000 && GeoLocationCommon::QueryRunning(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(GeoLocationCommon::QueryRunning());
}

}  // namespace
