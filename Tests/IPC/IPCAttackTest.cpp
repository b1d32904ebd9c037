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

    /// `ipc_peer service` as root over the case's queue names, taking registrations of the peer;
    /// `prefix` runs before it (a limit), `options` are its own.
    std::unique_ptr<PeerChild> StartService(const Korvel::CORE::IPCQueueNames& names,
                                            const std::vector<std::string>& options = {},
                                            const std::vector<std::string>& prefix = {}) {
        std::vector<std::string> argv = prefix;
        argv.insert(argv.end(), {(peerDir / "ipc_peer").string(), "service", "--log", serviceLog.string()});
        argv.insert(argv.end(), options.begin(), options.end());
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
    static bool QueuePresent(const std::string& name) {
        return Korvel::Common::Platform::RecordChannels().Exists(name);
    }
    std::size_t ServiceLogCount(const std::string& text) { return FindLogLines(serviceLog, text).size(); }

    fs::path peerDir = root.Root() / "peer";
    fs::path serviceLog = root.Root() / "service.log";
    fs::path victimLog = root.Root() / "victim";
    fs::path newcomerLog = root.Root() / "newcomer";
    fs::path ownLog = root.Root() / "own";
    fs::path otherLog = root.Root() / "other";

    /// A log folder that `uid` may write.
    static void LogFolderFor(const fs::path& folder, std::uint32_t uid) {
        fs::create_directories(folder);
        ASSERT_EQ(::chown(folder.c_str(), uid, uid), 0);
    }
    /// Lines of the service's log and of its numbered copies that contain the text.
    std::size_t AllServiceLogCount(const std::string& text) {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(serviceLog.parent_path()))
            if (entry.path().filename().string().starts_with(serviceLog.filename().string()))
                count += FindLogLines(entry.path(), text).size();
        return count;
    }
};

/// A third account, neither the victim's nor the attacker's.
constexpr std::uint32_t OTHER = 2;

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

TEST_F(IPCAttackTest, OneAccountCannotTakeTheDescriptorsThatOtherAccountsNeed) {
    // One account runs 40 user processes, each in a session of its own, and holds 40 connections on
    // every session queue it gets, against a service under the usual limit of 1024 descriptors.
    const auto names = UniqueQueueNames();
    auto service = StartService(names, {}, {"/usr/bin/prlimit", "--nofile=1024:1024"});
    LogFolderFor(otherLog, OTHER);
    auto victim = StartUserSidePeer(root.Root(), VICTIM, peerDir, victimLog, names);
    ASSERT_TRUE(Connected(victimLog, 20s));
    std::vector<std::unique_ptr<PeerChild>> fleet;
    for (int i = 0; i < 40; ++i) {
        const auto folder = ownLog / std::to_string(i);
        LogFolderFor(folder, ATTACKER);
        fleet.push_back(StartUserSidePeer(root.Root(), ATTACKER, peerDir, folder, names, {"--level", "4"}));
    }
    // Each accepted session shows its queues; give the fleet time to register what it can.
    const auto sessionsUp = [&] {
        std::size_t up = 0;
        for (const auto& peer : fleet)
            if (QueuePresent(names.ServiceToUser(static_cast<std::uint64_t>(peer->Pid())))) ++up;
        return up;
    };
    (void)WaitUntil([&] { return sessionsUp() == fleet.size(); }, 20s);
    EXPECT_LE(sessionsUp(), Korvel::CORE::IPC_MAX_SESSIONS_PER_ACCOUNT);
    std::vector<std::string> attack{"hold"};
    for (const auto& peer : fleet) {
        attack.push_back(names.ServiceToUser(static_cast<std::uint64_t>(peer->Pid())));
        attack.push_back(names.UserToService(static_cast<std::uint64_t>(peer->Pid())));
    }
    auto attacker = Attack(names.UserToService(static_cast<std::uint64_t>(fleet[0]->Pid())), attack);
    ASSERT_TRUE(WaitUntil([&] { return Printed(*attacker, "holding") || !Running(*attacker); }, 60s));
    ASSERT_TRUE(Running(*service)) << "the service ended";

    auto newcomer = StartUserSidePeer(root.Root(), OTHER, peerDir, otherLog, names);
    EXPECT_TRUE(Connected(otherLog, 5s)) << "no registration within 5 s";
    Converse(*service, *newcomer, "after");
    Converse(*service, *victim, "after");
    // What the account was refused is in the log: its connections at their limit, once per queue.
    const auto refusedConnections = ServiceLogCount("connection refused: uid 65534 holds 64 connections");
    EXPECT_GE(refusedConnections, 1u);
    EXPECT_LE(refusedConnections, 2 * fleet.size() + 1);
    EXPECT_EQ(ServiceLogCount("connection refused: uid 1 "), 0u);
    EXPECT_EQ(ServiceLogCount("connection refused: uid 2 "), 0u);
}

TEST_F(IPCAttackTest, ASessionThatDoesNotReadHoldsUpNoOtherSession) {
    const auto names = UniqueQueueNames();
    auto service = StartService(names);
    LogFolderFor(otherLog, OTHER);
    auto victim = StartUserSidePeer(root.Root(), VICTIM, peerDir, victimLog, names);
    // The attacking account's user process takes the first message and then never reads again.
    auto staller = StartUserSidePeer(root.Root(), ATTACKER, peerDir, ownLog, names, {"--stall", "1"});
    ASSERT_TRUE(Connected(victimLog, 20s));
    ASSERT_TRUE(Connected(ownLog, 20s));
    const auto stalled = static_cast<std::uint64_t>(staller->Pid());
    for (int i = 0; i < 40; ++i)
        service->Send(
            {{"product", 30}, {"action", 32018}, {"name", "n"}, {"value", std::to_string(i)}, {"session", stalled}});
    const nlohmann::json down{{"product", 30}, {"action", 32018}, {"name", "down"}, {"value", "past"}};
    auto request = down;
    request["session"] = static_cast<std::uint64_t>(victim->Pid());
    service->Send(request);
    auto newcomer = StartUserSidePeer(root.Root(), OTHER, peerDir, otherLog, names);
    EXPECT_TRUE(WaitUntil([&] { return Count(*victim, down) == 1; }, 3s)) << "the other session waited";
    EXPECT_TRUE(Connected(otherLog, 3s)) << "no registration within 3 s";
    // The full session is closed with one line; the queue kept the records it had room for.
    const std::string closed =
        "The " + names.ServiceToUser(stalled) + " queue stays full: session " + std::to_string(stalled) + " is closed";
    EXPECT_TRUE(WaitUntil([&] { return ServiceLogCount(closed) == 1; }, 5s));
    EXPECT_TRUE(WaitUntil([&] { return !QueuePresent(names.ServiceToUser(stalled)); }, 5s));
    EXPECT_EQ(ServiceLogCount(closed), 1u);
    EXPECT_GE(Count(*service, nlohmann::json{{"sent", true}}), Korvel::CORE::IPC_QUEUE_CAPACITY);
    Converse(*service, *newcomer, "after");
}

TEST_F(IPCAttackTest, AFloodOfRefusedRecordsLeavesTheServicesOwnLines) {
    const auto names = UniqueQueueNames();
    // The product's level and a short window for the count of what was left out.
    auto service = StartService(names, {"--level", "4", "--log-window", "5000"});
    ASSERT_TRUE(WaitUntil([&] { return ServiceLogCount("Started IPCCore") == 1; }, 10s));
    auto attacker = Attack(names.registerQueue, {"flood", "20"});
    ASSERT_TRUE(WaitUntil([&] { return Printed(*attacker, "done") || !Running(*attacker); }, 60s));
    EXPECT_EQ(ServiceLogCount("Starting IPCCore"), 1u) << "the service's start is gone from the log";
    EXPECT_TRUE(WaitUntil([&] { return AllServiceLogCount("were refused in 5 s and left out of the log") >= 1; }, 15s));
    // At most 10 records per 5 s, each with two lines at most.
    const auto refused = AllServiceLogCount("IPC registration refused") + AllServiceLogCount("ERROR IN MESSAGE SIZE");
    EXPECT_GE(refused, 1u);
    EXPECT_LE(refused, 10u * (20u / 5u + 3u));
    LogFolderFor(otherLog, OTHER);
    auto newcomer = StartUserSidePeer(root.Root(), OTHER, peerDir, otherLog, names);
    EXPECT_TRUE(Connected(otherLog, 5s)) << "no registration within 5 s";
    Converse(*service, *newcomer, "after");
}

}  // namespace
