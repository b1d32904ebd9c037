// The service side in a process of its own (as root) while another account attacks the queues it
// reads: `ipc_attacker` as uid 65534 sends what that account can (records of absurd length, a
// hold on whatever the queue lets it hold, a flood of garbage, a registration naming another
// account's session). Afterwards the service still runs, the session of another account (uid 1)
// that was open before still carries messages both ways, and a new user process registers within
// 5 seconds and does the same.
#include "Tests/IPC/IPCPeerChild.h"
#include "Tests/IPC/IPCTestSupport.h"

#include <sys/wait.h>

#include <nlohmann/json.hpp>

namespace {

using namespace Korvel::Testing;
using namespace Korvel::Testing::IPC;
namespace fs = std::filesystem;

constexpr std::uint32_t ATTACKER = 65534;
constexpr std::uint32_t VICTIM = 1;

class IPCAttackTest : public IPCTestBase {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the service and other accounts";
        CopyPeerForAnotherAccount(root.Root(), peerDir, KORVEL_IPC_PEER, KORVEL_COMMON_LIBRARY);
        fs::copy_file(KORVEL_IPC_ATTACKER, peerDir / "ipc_attacker");
        for (const auto& [folder, uid] :
             {std::pair{victimLog, VICTIM}, std::pair{newcomerLog, ATTACKER}, std::pair{ownLog, ATTACKER}}) {
            fs::create_directories(folder);
            ASSERT_EQ(::chown(folder.c_str(), uid, uid), 0);
        }
    }

    /// `ipc_peer service` as root over the case's queue names, taking registrations of the peer.
    std::unique_ptr<PeerChild> StartService(const Korvel::CORE::IPCQueueNames& names) {
        std::vector<std::string> argv{(peerDir / "ipc_peer").string(), "service", "--log", serviceLog.string()};
        const auto queues = QueueNameOptions(names);
        argv.insert(argv.end(), queues.begin(), queues.end());
        argv.insert(argv.end(), {"--user-program", (peerDir / "ipc_peer").string(), "--io", "1000", "--ping", "1000",
                                 "--idle", "5000", "--error", "3000", "--pause", "50", "--create", "200"});
        return std::make_unique<PeerChild>(argv,
                                           std::map<std::string, std::string>{{"KORVEL_ROOT", root.Root().string()}});
    }
    /// `ipc_attacker` as the attacking account against one queue.
    std::unique_ptr<PeerChild> Attack(const std::string& queue, const std::vector<std::string>& attack) {
        std::vector<std::string> argv{"/usr/bin/setpriv",
                                      "--reuid=" + std::to_string(ATTACKER),
                                      "--regid=" + std::to_string(ATTACKER),
                                      "--clear-groups",
                                      (peerDir / "ipc_attacker").string(),
                                      QueueFolder().string(),
                                      queue};
        argv.insert(argv.end(), attack.begin(), attack.end());
        return std::make_unique<PeerChild>(argv, std::map<std::string, std::string>{});
    }
    static bool Printed(PeerChild& child, const std::string& word) {
        for (const auto& line : child.Lines())
            if (line.is_string() ? line == word : false) return true;
        return false;
    }
    static bool Running(PeerChild& child) { return ::waitpid(child.Pid(), nullptr, WNOHANG) == 0; }
    static std::size_t Count(PeerChild& child, const nlohmann::json& line) {
        const auto lines = child.Lines();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    /// A message from the service to the session's user process and one back, each within 5 s.
    void Converse(PeerChild& service, PeerChild& user, const std::string& tag) {
        const auto session = static_cast<std::uint64_t>(user.Pid());  // setsid: the peer leads its session
        const nlohmann::json down{{"product", 30}, {"action", 32018}, {"name", "down"}, {"value", tag}};
        const nlohmann::json up{{"product", 8}, {"action", 8511}, {"name", "up"}, {"value", tag}};
        auto request = down;
        request["session"] = session;
        service.Send(request);
        EXPECT_TRUE(WaitUntil([&] { return Count(user, down) == 1; }, 5s)) << "service to session " << session;
        user.Send(up);
        EXPECT_TRUE(WaitUntil([&] { return Count(service, up) == 1; }, 5s)) << "session " << session << " to service";
    }
    bool Connected(const fs::path& logFolder, std::chrono::milliseconds limit) {
        return WaitUntil([&] { return !FindLogLines(logFolder / "peer.log", "Open IPC queues successful").empty(); },
                         limit);
    }
    std::size_t ServiceLogCount(const std::string& text) { return FindLogLines(serviceLog, text).size(); }

    fs::path peerDir = root.Root() / "peer";
    fs::path serviceLog = root.Root() / "service.log";
    fs::path victimLog = root.Root() / "victim";
    fs::path newcomerLog = root.Root() / "newcomer";
    fs::path ownLog = root.Root() / "own";
};

TEST_F(IPCAttackTest, NoRecordOfAnotherAccountStopsTheServiceOrAnotherSession) {
    struct Case {
        std::string name;
        std::vector<std::string> attack;
        /// The attacker waits to be killed once it holds what it can.
        bool killed;
    };
    const std::vector<Case> cases{
        {"a record of 70,000 bytes", {"oversize", "70000"}, false},
        {"a record of 400,000 bytes", {"oversize", "400000"}, false},
        {"a record of 1,000,000 bytes", {"oversize", "1000000"}, false},
        {"a sender killed holding what it can", {"hold"}, true},
        {"10,000 records of garbage", {"garbage", "10000"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto names = UniqueQueueNames(c.name);
        auto service = StartService(names);
        auto victim = StartUserSidePeer(root.Root(), VICTIM, peerDir, victimLog, names);
        // The attacking account's own session, whose queue to the service it attacks as well.
        auto own = StartUserSidePeer(root.Root(), ATTACKER, peerDir, ownLog, names);
        ASSERT_TRUE(Connected(victimLog, 20s));
        ASSERT_TRUE(Connected(ownLog, 20s));
        Converse(*service, *victim, "before");

        auto attacker = Attack(names.registerQueue, c.attack);
        const std::string end = c.killed ? "holding" : "done";
        EXPECT_TRUE(WaitUntil([&] { return Printed(*attacker, end) || !Running(*attacker); }, 60s));
        if (c.killed) attacker->Kill();
        // The queue of the account's own session, which the service reads as well (as much as the
        // attacker gets through in 10 s: the session's channel reads at its own pace).
        auto ownAttacker = Attack(names.UserToService(static_cast<std::uint64_t>(own->Pid())), c.attack);
        (void)WaitUntil([&] { return Printed(*ownAttacker, end) || !Running(*ownAttacker); }, 10s);
        ownAttacker->Kill();
        own->Kill();

        ASSERT_TRUE(Running(*service)) << "the service ended";
        auto newcomer = StartUserSidePeer(root.Root(), ATTACKER, peerDir, newcomerLog, names);
        EXPECT_TRUE(Connected(newcomerLog, 5s)) << "no registration within 5 s";
        Converse(*service, *newcomer, "after");
        Converse(*service, *victim, "after");
        EXPECT_TRUE(Running(*service));
        newcomer.reset();
        victim.reset();
        service.reset();
        fs::remove_all(newcomerLog / "peer.log");
        fs::remove_all(victimLog / "peer.log");
        fs::remove_all(ownLog / "peer.log");
        fs::remove(serviceLog);
    }
}

TEST_F(IPCAttackTest, ARegistrationNamingAnotherAccountsSessionIsRefused) {
    const auto names = UniqueQueueNames();
    auto service = StartService(names);
    auto victim = StartUserSidePeer(root.Root(), VICTIM, peerDir, victimLog, names);
    ASSERT_TRUE(Connected(victimLog, 20s));
    const auto session = std::to_string(victim->Pid());
    auto attacker = Attack(names.registerQueue, {"register", session, session});
    ASSERT_TRUE(WaitUntil([&] { return Printed(*attacker, "done"); }, 20s));
    const std::string refusal = "IPC registration refused: pid " + session + ", session " + session;
    ASSERT_TRUE(WaitUntil([&] { return ServiceLogCount(refusal) >= 1; }, 10s));
    const auto refused = FindLogLines(serviceLog, refusal);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].level, "ERR");
    EXPECT_NE(refused[0].message.find("the process is not of the sending account (uid 65534)"), std::string::npos)
        << refused[0].message;
    // The session keeps its one channel.
    EXPECT_EQ(ServiceLogCount("Opening channel in thread IPCCore:ServerThread:" + session), 1u);
    Converse(*service, *victim, "still");
    EXPECT_EQ(ServiceLogCount("Opening channel in thread IPCCore:ServerThread:" + session), 1u);
}

}  // namespace
