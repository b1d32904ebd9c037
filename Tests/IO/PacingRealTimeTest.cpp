#include "Base/Common/Communication/CommunicationLoader.h"
#include "Base/Common/Communication/TimedMutexInfo.h"
#include "Tests/IO/IoTestHelpers.h"
#include "Tests/IO/TestPeer.h"

#include <gtest/gtest.h>

using namespace Korvel::Common;
using namespace Korvel::Testing;

// Real time: two threads' guarded liveness tests reach the peer at least 15 s apart.
TEST(PacingLockRealTime, TwoThreadsReachThePeerFifteenSecondsApart) {
    TestRoot root;
    root.UseHostClock();
    TestPeer peer({false, "server", {}, root.Root() / "peer.log"});
    CommunicationLoader loader(nullptr, TimedMutexInfoStorage::GetHttpMutex());
    const std::string url = peer.BaseUrl() + "/body=true/Conserver";
    const auto start = std::chrono::steady_clock::now();
    bool first = false, second = false;
    std::thread a([&] { first = loader.ValidateEndpointTest(url); });
    std::thread b([&] { second = loader.ValidateEndpointTest(url); });
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const double gap = requests[1]["time"].get<double>() - requests[0]["time"].get<double>();
    EXPECT_GE(gap, 14.99);
    EXPECT_LT(gap, 20.0);
    // The first call of the process did not wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}
