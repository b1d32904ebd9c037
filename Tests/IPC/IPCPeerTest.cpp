// The service side in this process (as root) against `ipc_peer` running the user side in a
// process of its own: a session of its own (setsid) under uid 65534, from a copy that account can
// run. The process checks use the real process table and user database.
#include "Base/Common/Platform/Host/HostProcessTable.h"
#include "Base/Common/Platform/Host/HostUserDirectory.h"
#include "CORE/CommunicationSystem/IPC/IPCCore.h"
#include "Tests/IPC/IPCPeerChild.h"
#include "Tests/IPC/IPCTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

namespace {

using namespace Korvel::Testing;
using namespace Korvel::Testing::IPC;
using Korvel::Common::IPCMessage;
namespace fs = std::filesystem;

constexpr std::uint32_t NOBODY = 65534;

class IPCPeerTest : public IPCTestBase {
protected:
    IPCPeerTest() {
        auto services = Korvel::Common::Platform::Current();
        services.processTable = std::make_shared<Korvel::Common::Platform::Host::HostProcessTable>();
        services.userDirectory = std::make_shared<Korvel::Common::Platform::Host::HostUserDirectory>();
        Korvel::Common::Platform::Replace(std::move(services));
        times.io = 1000ms;
        times.pingPeriod = 1000ms;
        times.idleLimit = 3000ms;
        times.errorWindow = 3000ms;
        times.channelPause = 50ms;
        times.createRetryPause = 200ms;
        times.registerQueueRetryPause = 200ms;
    }
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the peer as another user";
        // A copy of the peer and the shared library that uid 65534 can reach and run.
        CopyPeerForAnotherAccount(root.Root(), peerDir, KORVEL_IPC_PEER, KORVEL_COMMON_LIBRARY);
        fs::create_directories(logDir);
        ASSERT_EQ(::chown(logDir.c_str(), NOBODY, NOBODY), 0);
    }
    std::unique_ptr<PeerChild> StartUserPeer() {
        return StartUserSidePeer(root.Root(), NOBODY, peerDir, logDir, names);
    }
    std::unique_ptr<Korvel::CORE::IPCCore> StartService() {
        return std::make_unique<Korvel::CORE::IPCCore>(
            [this](const IPCMessage& m, std::uint64_t) {
                std::lock_guard lock(mutex);
                if (!(m.productCode == 0 && m.actionCode == 514)) received.push_back(m);
            },
            nullptr, names, times, peerDir / "ipc_peer");
    }
    std::vector<IPCMessage> Received() {
        std::lock_guard lock(mutex);
        return received;
    }
    std::size_t PeerLogCount(const std::string& text) { return FindLogLines(logDir / "peer.log", text).size(); }

    Korvel::CORE::IPCQueueNames names = UniqueQueueNames();
    Korvel::CORE::IPCTimes times;
    fs::path peerDir = root.Root() / "peer";
    fs::path logDir = root.Root() / "peerlog";
    std::mutex mutex;
    std::vector<IPCMessage> received;
};

TEST_F(IPCPeerTest, AUserProcessOfAnotherAccountRegistersTalksAndIsClosedWhenItDies) {
    auto peer = StartUserPeer();
    const std::uint64_t pid = static_cast<std::uint64_t>(peer->Pid());
    const std::string input = names.UserToService(pid);  // setsid: the peer leads its own session
    const std::string output = names.ServiceToUser(pid);
    leftovers = {names.registerQueue, input, output};
    // Started before the service: it keeps retrying until the registration queue exists.
    ASSERT_TRUE(WaitUntil([&] { return PeerLogCount("IPC User thread started") == 1; }));
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(PeerLogCount("Start IPC queues with register successful"), 0u);

    auto service = StartService();
    ASSERT_TRUE(WaitUntil([&] { return PeerLogCount("Open IPC queues successful") == 1; }));
    EXPECT_EQ(PeerLogCount("Start IPC queues with register successful"), 1u);
    EXPECT_EQ(LogCount(root, "New message in " + names.registerQueue + " queue, usid=" + std::to_string(pid) +
                                 ", pid=" + std::to_string(pid)),
              1u);
    EXPECT_EQ(StatQueue(input), "65534 600");
    EXPECT_EQ(StatQueue(output), "65534 600");
    const auto users = service->GetUsersList();
    ASSERT_EQ(users.count(pid), 1u);
    EXPECT_EQ(users.at(pid).userName, "nobody");
    EXPECT_EQ(users.at(pid).processId, pid);
    EXPECT_EQ(users.at(pid).processPath, peerDir / "ipc_peer");
    EXPECT_EQ(users.at(pid).userId, NOBODY);

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(service->IPCSendMessage(IPCMessage(30, 32018, "authorizationResponse", std::to_string(i)), pid));
    ASSERT_TRUE(WaitUntil([&] { return peer->Lines().size() >= 3; }));
    const auto lines = peer->Lines();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(
            lines[i],
            (nlohmann::json{
                {"product", 30}, {"action", 32018}, {"name", "authorizationResponse"}, {"value", std::to_string(i)}}));
    peer->Send({{"product", 8}, {"action", 8511}, {"name", "QuestionResponse"}, {"value", "Zürich"}});
    ASSERT_TRUE(WaitUntil([&] { return !Received().empty(); }));
    EXPECT_EQ(Received(), std::vector<IPCMessage>{IPCMessage(8, 8511, "QuestionResponse", "Zürich")});
    EXPECT_TRUE(WaitUntil([&] { return LogCount(root, "New IPC Ping response message") >= 1; }));

    peer->Kill();
    ASSERT_TRUE(WaitUntil([&] { return LogCount(root, "The " + input + " queue will be close do inactivity") == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return service->GetUsersList().empty(); }, 5s));
    EXPECT_EQ(LogCount(root, "The " + output + " queue will be close do inactivity"), 1u);
    EXPECT_FALSE(Korvel::Common::Platform::RecordChannels().Exists(input));
    EXPECT_FALSE(Korvel::Common::Platform::RecordChannels().Exists(output));
}

}  // namespace
