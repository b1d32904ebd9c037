// Both IPC endpoints in one process over real queues of the system: the service side, the user
// side, and a bench that plays either side's part by hand. The registering process is the fake
// process table's own entry.
#include "CORE/CommunicationSystem/IPC/IPCCore.h"
#include "CORE/CommunicationSystem/IPC/IPCUser.h"
#include "Tests/IPC/IPCPeerChild.h"
#include "Tests/IPC/IPCTestSupport.h"

#include <set>
#include <stdexcept>

namespace {

using namespace Korvel::Testing;
using namespace Korvel::Testing::IPC;
using Korvel::Common::IPCMessage;
using Korvel::Common::IPCSessionData;
using Korvel::CORE::IPCCore;
using Korvel::CORE::IPCRegisterMessage;
using Korvel::CORE::IPCTransportMessage;
using Korvel::CORE::IPCUser;

constexpr std::uint64_t USER_PID = 4242;
constexpr std::uint64_t OTHER_PID = 4243;
constexpr std::uint64_t SESSION = 4200;
/// A user program of another account in the session.
constexpr std::uint64_t FOREIGN_PID = 4245;

/// Messages one endpoint handed to its callback, and the sessions it said they came from.
class Inbox {
public:
    void Add(const IPCMessage& message, std::uint64_t sender) {
        std::lock_guard lock(_mutex);
        _messages.push_back(message);
        _senders.insert(sender);
    }
    std::set<std::uint64_t> Senders() const {
        std::lock_guard lock(_mutex);
        return _senders;
    }
    std::vector<IPCMessage> All() const {
        std::lock_guard lock(_mutex);
        return _messages;
    }
    /// Messages other than keep-alives.
    std::vector<IPCMessage> Payload() const {
        auto all = All();
        std::erase_if(all, [](const IPCMessage& m) { return m.productCode == 0 && m.actionCode == 514; });
        return all;
    }
    std::size_t Count(std::int32_t product, std::int32_t action) const {
        const auto all = All();
        return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const IPCMessage& m) {
            return m.productCode == product && m.actionCode == action;
        }));
    }

private:
    mutable std::mutex _mutex;
    std::vector<IPCMessage> _messages;
    std::set<std::uint64_t> _senders;
};

class IPCEndpointsTest : public IPCTestBase {
protected:
    IPCEndpointsTest() {
        times.io = 1000ms;
        times.pingPeriod = 1000ms;
        times.idleLimit = 3000ms;
        times.errorWindow = 3000ms;
        times.channelPause = 50ms;
        times.createRetryPause = 210ms;
        times.registerQueueRetryPause = 220ms;
        times.stateDeadline = 3000ms;
        times.registerRetryPause = 530ms;
        times.openRetryPause = 240ms;
        times.connectedPause = 60ms;
        times.firstRegistrationWait = 770ms;
        for (const auto& name : {names.registerQueue, names.ServiceToUser(SESSION), names.UserToService(SESSION)})
            leftovers.push_back(name);
        auto& processes = *root.processTable;
        processes.currentPid = USER_PID;
        processes.currentSession = SESSION;
        processes.processes.push_back({static_cast<std::uint32_t>(USER_PID), "user-program", userProgram});
        processes.processes.push_back({static_cast<std::uint32_t>(OTHER_PID), "user-program", userProgram});
        processes.processes.push_back({4244, "other", "/opt/other/program"});
        processes.processes.push_back({static_cast<std::uint32_t>(FOREIGN_PID), "user-program", userProgram});
        processes.sessionIds = {{USER_PID, SESSION}, {OTHER_PID, SESSION}, {4244, 4244}, {FOREIGN_PID, SESSION}};
        processes.realUserIds = {{USER_PID, 0}, {OTHER_PID, 0}, {4244, 0}, {FOREIGN_PID, 1000}};
        IPCUser::ResetProcessState();
    }

    std::unique_ptr<IPCCore> StartService() {
        return std::make_unique<IPCCore>(
            [this](const IPCMessage& m, std::uint64_t sender) { serviceInbox.Add(m, sender); },
            [this](std::uint64_t session) {
                std::lock_guard lock(sessionsMutex);
                sessions.push_back(session);
            },
            names, times, userProgram);
    }
    std::unique_ptr<IPCUser> StartUser() {
        return std::make_unique<IPCUser>(
            [this](const IPCMessage& m, std::uint64_t sender) { userInbox.Add(m, sender); }, names, times);
    }
    std::vector<std::uint64_t> Sessions() {
        std::lock_guard lock(sessionsMutex);
        return sessions;
    }
    /// The service lists a channel, and its queues may be open, a moment before the new-session
    /// callback has run; this waits for that many callbacks (or the usual limit) and gives them.
    std::vector<std::uint64_t> SessionsOnceThereAre(std::size_t count) {
        WaitUntil([&] { return Sessions().size() >= count; });
        return Sessions();
    }
    /// A registration record written by hand into the registration queue.
    void RegisterByHand(std::uint64_t pid, std::uint64_t session) {
        ASSERT_TRUE(WaitUntil([&] { return bench.QueuePresent(names.registerQueue); }));
        ASSERT_TRUE(bench.OpenQueue(names.registerQueue));
        IPCRegisterMessage record;
        record.processId = pid;
        record.sessionId = session;
        record.userId = 12345;  // claims that the service does not take
        record.SetUserName("claimed");
        record.SetProcessPath("/claimed/path");
        ASSERT_TRUE(bench.WriteQueue(names.registerQueue, record));
    }
    bool LogShows(const std::string& text, std::size_t count = 1) {
        return WaitUntil([&] { return LogCount(root, text) >= count; });
    }
    bool Connected(std::size_t count = 1) { return LogShows("Open IPC queues successful", count); }

    Korvel::CORE::IPCQueueNames names = UniqueQueueNames();
    Korvel::CORE::IPCTimes times;
    std::filesystem::path userProgram = root.Bin() / "user-program";
    QueueBench bench{names, times};
    Inbox serviceInbox;
    Inbox userInbox;
    std::mutex sessionsMutex;
    std::vector<std::uint64_t> sessions;
};

TEST_F(IPCEndpointsTest, TheServiceReplacesALeftoverRegistrationQueueWithAnOpenOne) {
    // A leftover of an earlier run, only for its account.
    ASSERT_TRUE(bench.CreateQueue(names.registerQueue, IPCRegisterMessage{}, 65534));
    bench.ForgetQueue(names.registerQueue);
    ASSERT_EQ(StatQueue(names.registerQueue), "65534 600");
    auto service = StartService();
    ASSERT_TRUE(WaitUntil([&] { return StatQueue(names.registerQueue) == "0 666"; }));
    EXPECT_EQ(LogCount(root, "Started IPCCore"), 1u);
    EXPECT_TRUE(service->GetUsersList().empty());
    EXPECT_FALSE(service->IPCSendMessage(IPCMessage(0, 1, "", ""), SESSION));
    EXPECT_TRUE(LogShows("Nothing to read in " + names.registerQueue + " queue"));
}

TEST_F(IPCEndpointsTest, AUserRegistersAndBothDirectionsCarryMessagesInOrder) {
    auto service = StartService();
    auto user = StartUser();
    ASSERT_TRUE(Connected());
    EXPECT_EQ(LogCount(root, "New message in " + names.registerQueue + " queue, usid=4200, pid=4242"), 1u);
    EXPECT_EQ(SessionsOnceThereAre(1), std::vector<std::uint64_t>{SESSION});
    EXPECT_EQ(StatQueue(names.ServiceToUser(SESSION)), "0 600");
    EXPECT_EQ(StatQueue(names.UserToService(SESSION)), "0 600");
    // The list reports the checked process, not the record's claims (user id = session id there).
    const auto users = service->GetUsersList();
    ASSERT_EQ(users.size(), 1u);
    const IPCSessionData& data = users.at(SESSION);
    EXPECT_EQ(data.userName, "tester");
    EXPECT_EQ(data.processId, USER_PID);
    EXPECT_EQ(data.processPath, userProgram);
    EXPECT_EQ(data.userId, 0u);

    std::vector<IPCMessage> sent;
    for (int i = 0; i < 5; ++i) {
        sent.emplace_back(30, 32018 + i, "authorizationResponse", "Zürich " + std::to_string(i));
        ASSERT_TRUE(service->IPCSendMessage(sent.back(), SESSION));
    }
    ASSERT_TRUE(WaitUntil([&] { return userInbox.All().size() >= 5; }));
    EXPECT_EQ(userInbox.All(), sent);

    const IPCMessage reply(8, 8511, "QuestionResponse", "yes");
    EXPECT_TRUE(user->IPCSendMessage(reply, Korvel::CORE::IPC_SERVICE_SESSION_ID));
    const IPCMessage stray(1, 1066, "truncateNetDrivesTable", "");
    EXPECT_TRUE(user->IPCSendMessage(stray, 0));  // the wrong session id is logged, not refused
    EXPECT_EQ(LogCount(root, "Error user error user-mode cannot perform this operation"), 1u);
    ASSERT_TRUE(WaitUntil([&] { return serviceInbox.Payload().size() >= 2; }));
    EXPECT_EQ(serviceInbox.Payload(), (std::vector<IPCMessage>{reply, stray}));

    // Keep-alives are posted; pings are answered by the user side and reach neither callback.
    EXPECT_TRUE(WaitUntil([&] { return serviceInbox.Count(0, 514) >= 2; }));
    EXPECT_TRUE(LogShows("New IPC Ping message"));
    EXPECT_TRUE(LogShows("New IPC Ping response message"));
    EXPECT_EQ(userInbox.Count(0, 518), 0u);
    EXPECT_EQ(serviceInbox.Count(0, 518), 0u);
    // Answers and keep-alives carry the registered process id.
    EXPECT_EQ(LogCount(root, "Update de process for new message"), 0u);

    EXPECT_FALSE(service->IPCSendMessage(IPCMessage(0, 1, "", ""), 999));
    EXPECT_EQ(LogCount(root, "There is no session id 999 "), 1u);
    try {
        user->GetUsersList();
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "error user-mode cannot perform this operation");
    }

    // Over-long texts are refused by the sender; the next message is the next to arrive.
    EXPECT_FALSE(user->IPCSendMessage(IPCMessage(1, 32001, std::string(64, 'n'), ""), 0));
    EXPECT_FALSE(service->IPCSendMessage(IPCMessage(1, 2, "", std::string(65280, 'v')), SESSION));
    const IPCMessage marker(1, 32001, "getNetworkDrives", "");
    ASSERT_TRUE(user->IPCSendMessage(marker, Korvel::CORE::IPC_SERVICE_SESSION_ID));
    ASSERT_TRUE(service->IPCSendMessage(marker, SESSION));
    ASSERT_TRUE(WaitUntil([&] { return serviceInbox.Payload().size() >= 3 && userInbox.All().size() >= 6; }));
    EXPECT_EQ(serviceInbox.Payload().back(), marker);
    EXPECT_EQ(userInbox.All().back(), marker);
    EXPECT_EQ(serviceInbox.Payload().size(), 3u);
    EXPECT_EQ(userInbox.All().size(), 6u);
    // The service side names the session whose queue a message came from, whatever session id the
    // user side wrote; the user side names the service.
    EXPECT_EQ(serviceInbox.Senders(), std::set<std::uint64_t>{SESSION});
    EXPECT_EQ(userInbox.Senders(), std::set<std::uint64_t>{Korvel::CORE::IPC_SERVICE_SESSION_ID});
}

TEST_F(IPCEndpointsTest, RegistrationsThatFailTheChecksChangeNothing) {
    struct Case {
        std::uint64_t pid;
        std::uint64_t session;
        std::string reason;
    };
    const std::vector<Case> cases{
        {5000, SESSION, "pid 5000, session 4200: the process is not running"},
        {USER_PID, 9999, "pid 4242, session 9999: the process belongs to session 4200"},
        {4244, 4244, "pid 4244, session 4244: the process does not run " + userProgram.string()},
        // The kernel says the record came from root (this process), the process is of uid 1000.
        {FOREIGN_PID, SESSION, "pid 4245, session 4200: the process is not of the sending account (uid 0)"},
    };
    auto service = StartService();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        RegisterByHand(c.pid, c.session);
        EXPECT_TRUE(LogShows("IPC registration refused: " + c.reason));
        EXPECT_FALSE(bench.QueuePresent(names.UserToService(c.session)));
        EXPECT_FALSE(bench.QueuePresent(names.ServiceToUser(c.session)));
    }
    EXPECT_TRUE(service->GetUsersList().empty());
    EXPECT_TRUE(Sessions().empty());
    EXPECT_EQ(LogCount(root, "Opening channel in thread"), 0u);
}

TEST_F(IPCEndpointsTest, ASilentSessionIsClosedAndItsQueuesRemoved) {
    // A session queue left for another account beforehand is replaced by one for the session's.
    ASSERT_TRUE(bench.CreateQueue(names.UserToService(SESSION), IPCTransportMessage{}, 65534));
    bench.ForgetQueue(names.UserToService(SESSION));
    auto service = StartService();
    RegisterByHand(USER_PID, SESSION);
    ASSERT_TRUE(WaitUntil([&] { return StatQueue(names.ServiceToUser(SESSION)) == "0 600"; }));
    EXPECT_EQ(StatQueue(names.UserToService(SESSION)), "0 600");
    EXPECT_EQ(service->GetUsersList().size(), 1u);
    // Nobody answers: closed after the idle limit, both queues go, the session leaves the list.
    ASSERT_TRUE(LogShows("The " + names.UserToService(SESSION) + " queue will be close do inactivity"));
    EXPECT_TRUE(LogShows("The " + names.ServiceToUser(SESSION) + " queue will be close do inactivity"));
    EXPECT_TRUE(WaitUntil([&] { return service->GetUsersList().empty(); }));
    EXPECT_FALSE(bench.QueuePresent(names.UserToService(SESSION)));
    EXPECT_FALSE(bench.QueuePresent(names.ServiceToUser(SESSION)));
    EXPECT_EQ(LogCount(root, "4200 needs to be closed"), 1u);
}

TEST_F(IPCEndpointsTest, ARemovedRegistrationQueueComesBackAndAReRegistrationReplacesTheChannel) {
    auto service = StartService();
    ASSERT_TRUE(WaitUntil([&] { return bench.QueuePresent(names.registerQueue); }));
    ASSERT_TRUE(bench.TryDeleteQueue(names.registerQueue));
    EXPECT_TRUE(WaitUntil([&] { return bench.QueuePresent(names.registerQueue); }, 5s));
    EXPECT_EQ(StatQueue(names.registerQueue), "0 666");

    RegisterByHand(USER_PID, SESSION);
    ASSERT_TRUE(WaitUntil([&] { return service->GetUsersList().count(SESSION) == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return bench.QueuePresent(names.ServiceToUser(SESSION)); }));
    RegisterByHand(OTHER_PID, SESSION);
    ASSERT_TRUE(WaitUntil([&] {
        const auto users = service->GetUsersList();
        return users.count(SESSION) == 1 && users.at(SESSION).processId == OTHER_PID;
    }));
    EXPECT_EQ(SessionsOnceThereAre(2), (std::vector<std::uint64_t>{SESSION, SESSION}));
    EXPECT_EQ(LogCount(root, "Opening channel in thread IPCCore:ServerThread:4200"), 2u);
    // The replaced channel ends without taking its successor's queues with it.
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(bench.QueuePresent(names.ServiceToUser(SESSION)));
    EXPECT_TRUE(bench.QueuePresent(names.UserToService(SESSION)));
    EXPECT_EQ(service->GetUsersList().size(), 1u);
}

TEST_F(IPCEndpointsTest, DestroyingTheServiceRemovesEveryQueue) {
    auto user = StartUser();
    auto service = StartService();
    ASSERT_TRUE(Connected());
    service.reset();
    EXPECT_EQ(LogCount(root, "IPCCore is now off"), 1u);
    for (const auto& name : {names.registerQueue, names.ServiceToUser(SESSION), names.UserToService(SESSION)})
        EXPECT_FALSE(bench.QueuePresent(name)) << name;
    // The user side notices and goes back to registering.
    EXPECT_TRUE(LogShows("User queues do not exists. Trying to register"));
}

TEST_F(IPCEndpointsTest, AUserStartedFirstRegistersOnceTheServiceIsThereAndWaitsOnlyTheFirstTime) {
    auto user = StartUser();
    ASSERT_TRUE(WaitUntil([&] { return sleeper->Count(times.registerRetryPause) >= 2; }));
    EXPECT_EQ(LogCount(root, "Start IPC queues with register successful"), 0u);
    auto service = StartService();
    ASSERT_TRUE(Connected());
    EXPECT_EQ(LogCount(root, "Start IPC queues with register successful"), 1u);
    EXPECT_EQ(sleeper->Count(times.firstRegistrationWait), 1u);
    EXPECT_EQ(LogCount(root, "First user register to service " + names.registerQueue), 1u);

    // A session queue removed from outside: back to registration within one pass, no second wait.
    ASSERT_TRUE(bench.TryDeleteQueue(names.ServiceToUser(SESSION)));
    ASSERT_TRUE(LogShows("User queues do not exists. Trying to register"));
    ASSERT_TRUE(Connected(2));
    EXPECT_EQ(LogCount(root, "Start IPC queues with register successful"), 2u);
    EXPECT_EQ(sleeper->Count(times.firstRegistrationWait), 1u);
    EXPECT_EQ(SessionsOnceThereAre(2), (std::vector<std::uint64_t>{SESSION, SESSION}));
}

TEST_F(IPCEndpointsTest, TheUserSideDropsRecordsForAnotherProcess) {
    // The bench plays the service: it takes the registration and makes the session's queues.
    ASSERT_TRUE(bench.CreateQueue(names.registerQueue, IPCRegisterMessage{}));
    auto user = StartUser();
    const auto registration = bench.ReadRegisterQueue(names.registerQueue, 5000ms);
    ASSERT_TRUE(registration.record);
    for (const auto& name : {names.UserToService(SESSION), names.ServiceToUser(SESSION)})
        ASSERT_TRUE(bench.CreateQueue(name, IPCTransportMessage{}, 0));
    ASSERT_TRUE(Connected());
    auto foreign = *IPCTransportMessage::FromMessage(IPCMessage(30, 32018, "authorizationResponse", "1"));
    foreign.processId = 999;
    ASSERT_TRUE(bench.WriteQueue(names.ServiceToUser(SESSION), foreign));
    ASSERT_TRUE(LogShows("The message is not for this user. Or this user is not valid"));
    auto own = *IPCTransportMessage::FromMessage(IPCMessage(30, 32018, "authorizationResponse", "2"));
    own.processId = USER_PID;
    ASSERT_TRUE(bench.WriteQueue(names.ServiceToUser(SESSION), own));
    ASSERT_TRUE(WaitUntil([&] { return !userInbox.All().empty(); }));
    EXPECT_EQ(userInbox.All(), std::vector<IPCMessage>{own.ToMessage()});
}

TEST_F(IPCEndpointsTest, TheUserSideUsesOnlyQueuesThatTheServiceMade) {
    // A registration queue that a process of another account made, in a folder left to that
    // account: opened (the kernel names its maker), never written.
    namespace fs = std::filesystem;
    fs::permissions(root.Root(), fs::perms(0711));
    fs::create_directories(QueueFolder());
    for (auto step = QueueFolder(); step != root.Root(); step = step.parent_path())
        fs::permissions(step, fs::perms(0755));
    ASSERT_EQ(::chown(QueueFolder().c_str(), 65534, 65534), 0);
    const std::string listen =
        "import socket,sys,time\n"
        "s=socket.socket(socket.AF_UNIX,socket.SOCK_SEQPACKET)\n"
        "s.bind(sys.argv[1]);s.listen(16);print('ready',flush=True);time.sleep(60)\n";
    PeerChild impostor({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3",
                        "-c", listen, (QueueFolder() / names.registerQueue).string()},
                       {});
    ASSERT_TRUE(WaitUntil([&] { return bench.QueuePresent(names.registerQueue); }));
    auto user = StartUser();
    ASSERT_TRUE(
        LogShows("The queue " + names.registerQueue + " does not belong to the service (uid 65534), not used", 2));
    EXPECT_EQ(LogCount(root, "Start IPC queues with register successful"), 0u);
    impostor.Kill();

    // The service's own folder and queue: the registration goes in, with what the user side knows.
    ASSERT_TRUE(bench.TryDeleteQueue(names.registerQueue));
    ASSERT_EQ(::chown(QueueFolder().c_str(), 0, 0), 0);
    ASSERT_TRUE(bench.CreateQueue(names.registerQueue, IPCRegisterMessage{}));
    const auto read = bench.ReadRegisterQueue(names.registerQueue, 5000ms);
    ASSERT_TRUE(read.record);
    EXPECT_EQ(read.record->sessionId, SESSION);
    EXPECT_EQ(read.record->processId, USER_PID);
    EXPECT_EQ(read.record->userId, SESSION);
}

}  // namespace

TEST_F(IPCEndpointsTest, OneAccountHasABoundedNumberOfSessions) {
    // Seventeen user processes of one account, each in a session of its own.
    constexpr std::uint64_t FIRST = 5100;
    const std::size_t limit = Korvel::CORE::IPC_MAX_SESSIONS_PER_ACCOUNT;
    auto& processes = *root.processTable;
    for (std::uint64_t session = FIRST; session <= FIRST + limit; ++session) {
        processes.processes.push_back({static_cast<std::uint32_t>(session), "user-program", userProgram});
        processes.sessionIds[session] = session;
        processes.realUserIds[session] = 0;
        leftovers.push_back(names.ServiceToUser(session));
        leftovers.push_back(names.UserToService(session));
    }
    times.idleLimit = 30000ms;  // no channel closes while the case runs
    auto service = StartService();
    for (std::uint64_t session = FIRST; session < FIRST + limit; ++session) RegisterByHand(session, session);
    ASSERT_EQ(SessionsOnceThereAre(limit).size(), limit);
    RegisterByHand(FIRST + limit, FIRST + limit);
    EXPECT_TRUE(LogShows("IPC registration refused: pid 5116, session 5116: the account has 16 sessions"));
    EXPECT_EQ(service->GetUsersList().size(), limit);
    EXPECT_FALSE(bench.QueuePresent(names.UserToService(FIRST + limit)));
    // A new registration of a session the account has replaces its channel as before.
    processes.processes.push_back({static_cast<std::uint32_t>(FIRST + limit + 1), "user-program", userProgram});
    processes.sessionIds[FIRST + limit + 1] = FIRST;
    processes.realUserIds[FIRST + limit + 1] = 0;
    RegisterByHand(FIRST + limit + 1, FIRST);
    EXPECT_TRUE(LogShows("Opening channel in thread IPCCore:ServerThread:5100", 2));
    EXPECT_TRUE(WaitUntil([&] { return service->GetUsersList().at(FIRST).processId == FIRST + limit + 1; }));
    EXPECT_EQ(service->GetUsersList().size(), limit);
}
