// A consent answer reaches the remote-support module through the real service-side IPC, from
// `ipc_peer` user sides in sessions of their own: the console account's (65534, the one asked) and
// another account's (uid 1).
#include "Tests/Consent/ConsentTesting.h"
#include "Tests/IPC/IPCPeerChild.h"

#include <unistd.h>

namespace {

using namespace Korvel::Testing;
using namespace Korvel::Testing::IPC;
using Korvel::Common::ActionParameters;
namespace fs = std::filesystem;

constexpr std::uint32_t CONSOLE_UID = 65534;
constexpr std::uint32_t OTHER_UID = 1;

const nlohmann::json ACCEPT{{"product", 30}, {"action", 32018}, {"name", "authorizationResponse"}, {"value", "1"}};

class ConsentIpcTest : public ConsentFixture {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the user sides as other accounts";
        CopyPeerForAnotherAccount(root.Root(), peerDir, KORVEL_IPC_PEER, KORVEL_COMMON_LIBRARY);
        for (const auto& [folder, uid] : {std::pair{consoleLog, CONSOLE_UID}, std::pair{otherLog, OTHER_UID}}) {
            fs::create_directories(folder);
            ASSERT_EQ(::chown(folder.c_str(), uid, uid), 0);
        }
        root.consoleSession->user = Korvel::Common::Platform::ConsoleUser{"nobody", CONSOLE_UID};
    }
    /// The 32017 requests a user side printed.
    static std::size_t ConsentRequests(PeerChild& peer) {
        std::size_t count = 0;
        for (const auto& line : peer.Lines()) count += line.value("action", 0) == 32017 ? 1 : 0;
        return count;
    }
    /// Waits until the action system got one more 32018, then runs what is queued.
    void DeliverAnswer(std::size_t before) {
        ASSERT_TRUE(WaitUntil([&] { return QueuedActions(32018) > before; }));
        RunQueued();
    }

    fs::path peerDir = root.Root() / "bin";
    fs::path consoleLog = root.Root() / "console";
    fs::path otherLog = root.Root() / "other";
};

TEST_F(ConsentIpcTest, OnlyTheAnswerOfTheAskedSessionIsTakenTheOthersLeaveTheWaitRunning) {
    StartService(peerDir / "ipc_peer");
    auto console = StartUserSidePeer(root.Root(), CONSOLE_UID, peerDir, consoleLog, names);
    auto other = StartUserSidePeer(root.Root(), OTHER_UID, peerDir, otherLog, names);
    ASSERT_TRUE(WaitUntil([&] { return bridge->GetUsersList().size() == 2; }));
    // Each user side writes once it has opened its session's queues.
    for (const auto& folder : {consoleLog, otherLog})
        ASSERT_TRUE(
            WaitUntil([&] { return !FindLogLines(folder / "peer.log", "Open IPC queues successful").empty(); }));
    const auto users = bridge->GetUsersList();
    EXPECT_EQ(users.at(static_cast<std::uint64_t>(console->Pid())).userId, CONSOLE_UID);  // setsid: pid = session
    EXPECT_EQ(users.at(static_cast<std::uint64_t>(other->Pid())).userId, OTHER_UID);

    RequestSession();
    ASSERT_TRUE(WaitUntil([&] { return ConsentRequests(*console) == 1; }));
    EXPECT_EQ(console->Lines()[0],
              (nlohmann::json{{"product", 0}, {"action", 32017}, {"name", "UserName"}, {"value", "Tech One"}}));

    // Another account's session accepts: refused, the wait goes on.
    other->Send(ACCEPT);
    ASSERT_NO_FATAL_FAILURE(DeliverAnswer(0));
    const auto refused = FindLogLines(root.LogFile(), "Authorization response refused");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].level, "ERR");
    EXPECT_TRUE(Results().empty());

    // An answer without the sender's session (not one the endpoint delivered): refused as well.
    ActionParameters anonymous;
    anonymous.Set<std::string>(Korvel::Helvio::HelvioActions::AUTHORIZATION_RESPONSE_PARAMETER, "1");
    auto action = helvio->GetAction(Korvel::Helvio::HelvioActions::AUTHORIZATION_RESPONSE_ACTION, anonymous);
    ASSERT_TRUE(action.GetFunction());
    (void)action.GetFunction()();
    EXPECT_EQ(FindLogLines(root.LogFile(), "Authorization response refused").size(), 2u);
    EXPECT_TRUE(Results().empty());

    // The console user's own session accepts: taken and reported.
    console->Send(ACCEPT);
    ASSERT_NO_FATAL_FAILURE(DeliverAnswer(1));
    const auto results = Results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, "2");
    EXPECT_EQ(results[0].response, "1");
    EXPECT_EQ(ConsentRequests(*other), 0u);
}

}  // namespace
