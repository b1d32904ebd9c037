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

#include "Base/Common/IO/HTTP/HttpServerController.h"
#include "Base/Common/IO/HTTP/HttpUnSecureClient.h"

#include <boost/asio/read.hpp>

// Real time: the synchronous clients' default 30 s phase limit.
TEST(PhaseLimitRealTime, StalledBodyEndsAfterThirtySeconds) {
    TestRoot root;
    TestPeer peer({false, "server", {}, root.Root() / "peer.log"});
    Korvel::Common::IO::HTTP::HttpUnSecureClient client("127.0.0.1", std::to_string(peer.Port()));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(client.GetStringResponse("/body=0123456789/stall=40/x", {}), boost::system::system_error);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::seconds(30));
    EXPECT_LT(took, std::chrono::seconds(35));
}

// Real time: the local server's 60 s connection deadline.
TEST(ServerDeadlineRealTime, SilentClientIsDroppedAfterSixtySeconds) {
    TestRoot root;
    Korvel::Common::IO::HTTP::HttpServerController server(0, false, true);
    server.RunAsync();
    boost::asio::io_context context;
    boost::asio::ip::tcp::socket socket(context);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), server.Port()});
    const auto start = std::chrono::steady_clock::now();
    char byte;
    boost::system::error_code error;
    socket.read_some(boost::asio::buffer(&byte, 1), error);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(error);
    EXPECT_GE(took, std::chrono::seconds(59));
    EXPECT_LT(took, std::chrono::seconds(65));
}
