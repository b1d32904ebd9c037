// The endpoint the core builds for each code mode, with the product's queue names and times.
#include "CORE/CommunicationSystem/IPC/IPCEndpoint.h"
#include "Tests/IPC/IPCTestSupport.h"

#include <stdexcept>

namespace {

using namespace Korvel::Testing;
using namespace Korvel::Testing::IPC;

class IPCEndpointFactoryTest : public IPCTestBase {};

TEST_F(IPCEndpointFactoryTest, ServiceModeServesTheRegistrationQueueUntilItIsReleased) {
    leftovers.push_back("KORVEL_IPC_Q_REGISTER");
    auto endpoint = Korvel::CORE::CreateIPCEndpoint(Korvel::Common::SERVICE_MODE, [](const auto&, auto) {});
    ASSERT_TRUE(WaitUntil([] { return !StatQueue("KORVEL_IPC_Q_REGISTER").empty(); }));
    EXPECT_EQ(StatQueue("KORVEL_IPC_Q_REGISTER"), "0 666");
    EXPECT_TRUE(endpoint->GetUsersList().empty());
    EXPECT_FALSE(endpoint->IPCSendMessage(Korvel::Common::IPCMessage(0, 1, "", ""), 1));
    endpoint.reset();
    EXPECT_EQ(LogCount(root, "IPCCore is now off"), 1u);
    EXPECT_TRUE(StatQueue("KORVEL_IPC_Q_REGISTER").empty());
}

TEST_F(IPCEndpointFactoryTest, UserModeIsTheUserSide) {
    auto endpoint = Korvel::CORE::CreateIPCEndpoint(Korvel::Common::USER_MODE, [](const auto&, auto) {});
    EXPECT_THROW(endpoint->GetUsersList(), std::logic_error);
    // No service: nothing to write into.
    EXPECT_FALSE(
        endpoint->IPCSendMessage(Korvel::Common::IPCMessage(0, 1, "", ""), Korvel::CORE::IPC_SERVICE_SESSION_ID));
    EXPECT_TRUE(WaitUntil([this] { return LogCount(root, "IPC User thread started") == 1; }));
}

}  // namespace
