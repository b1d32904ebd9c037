#include "CORE/CommunicationSystem/IPC/IPCCore.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/ProcessFunctions.h"
#include "Base/Common/Util/ProcessInformation.h"
#include "Base/Common/Util/SignalHandling.h"

#include <boost/format.hpp>

namespace Korvel::CORE {

namespace {

std::chrono::system_clock::time_point CoreNow() { return Common::Platform::Clock().Now(); }

}  // namespace

std::filesystem::path IPCCore::DefaultUserProgram() { return GetExecutableDirectory() / Common::USER_PROCESS_NAME; }

IPCCore::IPCCore(MessageCallback onMessage, SessionCallback onNewSession, IPCQueueNames names, IPCTimes times,
                 std::filesystem::path userProgram)
    : IPCBase(std::move(names), times), _onNewSession(std::move(onNewSession)), _userProgram(std::move(userProgram)) {
    KLOG_INF("Starting IPCCore");
    SetMessageCallback(std::move(onMessage));
    TryDeleteQueue(_names.registerQueue);
    StartMainReaderThread();
    KLOG_INF("Started IPCCore");
}

IPCCore::~IPCCore() {
    KLOG_INF("Stoping IPCCore");
    try {
        for (const auto& name : QueueNames()) TryDeleteQueue(name);
        StopMainReaderThread();
        StopUsersInputReaders();
        std::vector<Channel> channels;
        {
            std::lock_guard lock(_channelMutex);
            for (auto& [session, channel] : _channels) channels.push_back(channel);
            channels.insert(channels.end(), _replaced.begin(), _replaced.end());
            _channels.clear();
            _replaced.clear();
        }
        // Joined without the channel lock: a channel thread may still be waiting for it.
        for (auto& channel : channels)
            if (channel->thread.joinable()) channel->thread.join();
        // A queue that the main thread recreated while it was being stopped goes as well.
        for (const auto& name : QueueNames())
            if (QueuePresent(name)) TryDeleteQueue(name);
        KLOG_INF("IPCCore is now off");
    } catch (...) {
        KLOG_ERR("Error in IPCBase destructor");
    }
}

void IPCCore::ThreadEntry(std::promise<void> started) {
    SetThreadName("IPCCore:MainThread");
    SetThreadUnhandleCallback();
    _running.store(true);
    started.set_value();
    Common::Logger::GetInstance()->RegisterThreadName(std::this_thread::get_id(), "IPCCore:MainThread");
    const std::string& registerQueue = _names.registerQueue;
    bool ready = false;
    while (_continue.load()) {
        try {
            if (ready && !QueuePresent(registerQueue)) {
                TryDeleteQueue(registerQueue);
                ready = false;
            }
            if (!ready) ready = CreateQueue(registerQueue, IPCRegisterMessage{});
            if (!ready) TryDeleteQueue(registerQueue);
            ReclaimClosedChannels();
            _logPace.ReportLeftOut();
            if (!ready) {
                // No queue to wait on: the read would return at once.
                Common::Platform::Sleeper().SleepFor(_times.registerQueueRetryPause);
                continue;
            }
            auto read = ReadRegisterQueue(registerQueue, _times.io);
            if (!read.record)
                KLOG_DET(boost::format("Nothing to read in %1% queue") % registerQueue);
            else
                ProcessQueueMessage(*read.record, read.sender);
        } catch (const std::exception& error) {
            KLOG_ERR(boost::format("Error IPC System: %1%") % error.what());
            KLOG_WRN("About to create new IPC Queue");
            ready = CreateQueue(registerQueue, IPCRegisterMessage{});
        } catch (...) {
            KLOG_ERR("Ex in IPC System");
            ready = CreateQueue(registerQueue, IPCRegisterMessage{});
        }
    }
    ReclaimClosedChannels();
    _running.store(false);
    KLOG_DBG("<<");
}

std::expected<Common::IPCSessionData, std::string> IPCCore::VerifyRegistration(
    const IPCRegisterMessage& registration, const std::optional<Common::Platform::RecordPeer>& sender) const {
    const auto& processes = Common::Platform::ProcessTable();
    const auto refuse = [](const std::string& reason) { return std::unexpected(reason); };
    if (!sender) return refuse("the sender is unknown");
    const auto session = processes.SessionIdOf(registration.processId);
    const auto uid = processes.RealUserIdOf(registration.processId);
    if (!session || !uid) return refuse("the process is not running");
    if (*session != registration.sessionId) return refuse("the process belongs to session " + std::to_string(*session));
    // The kernel tells who sent the record: an account registers only a process (and so a session)
    // of its own, so that it cannot take over the channel of another account's session.
    if (*uid != sender->uid)
        return refuse("the process is not of the sending account (uid " + std::to_string(sender->uid) + ")");
    const auto executable = processes.ExecutablePath(registration.processId);
    if (!executable || executable->lexically_normal() != _userProgram.lexically_normal())
        return refuse("the process does not run " + _userProgram.string());
    Common::IPCSessionData data;
    if (const auto user = Common::Platform::UserDirectory().ById(*uid)) data.userName = user->name;
    data.userId = *uid;
    data.processId = registration.processId;
    data.processPath = *executable;
    return data;
}

void IPCCore::ProcessQueueMessage(const IPCRegisterMessage& registration,
                                  const std::optional<Common::Platform::RecordPeer>& sender) {
    KLOG_DET(">>");
    const auto logArrival = [&] {
        KLOG_INF(boost::format("New message in %1% queue, usid=%2%, pid=%3%") % _names.registerQueue %
                 registration.sessionId % registration.processId);
    };
    const auto refuse = [&](const std::string& reason) {
        // Every account may write here: its refused records leave lines at a bounded rate only.
        if (!_logPace.Admit(sender ? std::optional(sender->uid) : std::nullopt)) return;
        logArrival();
        KLOG_ERR(boost::format("IPC registration refused: pid %1%, session %2%: %3%") % registration.processId %
                 registration.sessionId % reason);
    };
    auto session = VerifyRegistration(registration, sender);
    if (!session) return refuse(session.error());
    {
        std::lock_guard lock(_channelMutex);
        // Each session costs a thread and two queues: one account cannot take them all.
        if (SessionsOf(static_cast<std::uint32_t>(session->userId), registration.sessionId) >=
            IPC_MAX_SESSIONS_PER_ACCOUNT)
            return refuse("the account has " + std::to_string(IPC_MAX_SESSIONS_PER_ACCOUNT) + " sessions");
        logArrival();
        if (const auto found = _channels.find(registration.sessionId); found != _channels.end()) {
            // The old channel ends by itself within one pass and leaves the queues to its successor.
            found->second->deleteQueues.store(false);
            found->second->continueRunning.store(false);
            _replaced.push_back(found->second);
            _channels.erase(found);
        }
        StartUserInputReader(registration, std::move(*session));
    }
    if (_onNewSession) {
        try {
            _onNewSession(registration.sessionId);
        } catch (const std::exception& error) {
            KLOG_ERR(boost::format("Error in the new-session callback: %1%") % error.what());
        } catch (...) {
            KLOG_ERR("Error in the new-session callback");
        }
    }
    KLOG_DET("<<");
}

std::size_t IPCCore::SessionsOf(std::uint32_t uid, std::uint64_t except) const {
    std::size_t count = 0;
    for (const auto& [session, channel] : _channels)
        if (session != except && channel->ownerUid == uid && !channel->ended.load()) ++count;
    for (const auto& channel : _replaced)
        if (channel->ownerUid == uid && !channel->ended.load()) ++count;
    return count;
}

void IPCCore::StartUserInputReader(const IPCRegisterMessage& registration, Common::IPCSessionData session) {
    auto channel = std::make_shared<UserToServiceChannelContext>(registration, std::move(session));
    auto started = channel->started.get_future();
    channel->thread = std::thread([this, channel] { ThreadIPCChannel(channel); });
    started.wait();
    _channels[registration.sessionId] = std::move(channel);
}

bool IPCCore::CreateSessionQueue(const std::string& name, std::uint32_t ownerUid) {
    TryDeleteQueue(name);
    // Only the session's account may open it, from its creation on.
    return CreateQueue(name, IPCTransportMessage{}, ownerUid);
}

void IPCCore::ThreadIPCChannel(const Channel& channel) {
    const std::uint64_t sessionId = channel->SessionId();
    const std::string input = _names.UserToService(sessionId);
    const std::string output = _names.ServiceToUser(sessionId);
    const std::string threadName = "IPCCore:ServerThread:" + std::to_string(sessionId);
    KLOG_DBG(boost::format("Opening channel in thread %1%, RegisterData = %2%") % threadName % channel->ToString());
    SetThreadName(threadName.c_str());
    channel->started.set_value();

    bool inputPending = true;
    bool outputPending = true;
    while (channel->continueRunning.load()) {
        KLOG_DBG(boost::format("Trying to open IPC queues for session ID %1%") % sessionId);
        if (inputPending && channel->continueRunning.load())
            inputPending = !CreateSessionQueue(input, channel->ownerUid);
        if (outputPending && channel->continueRunning.load())
            outputPending = !CreateSessionQueue(output, channel->ownerUid);
        if (!inputPending && !outputPending) break;
        Common::Platform::Sleeper().SleepFor(_times.createRetryPause);
    }

    auto pingDeadline = CoreNow() + _times.pingPeriod;
    auto idleDeadline = CoreNow() + _times.idleLimit;
    auto errorDeadline = CoreNow() + _times.errorWindow;
    while (channel->continueRunning.load()) {
        // What was sent before the session's process opened its queue reaches it once it has.
        DeliverKept(output);
        auto read = ReadTransportQueue(input, _times.io);
        bool broken = read.error;
        if (channel->continueRunning.load() && CoreNow() > pingDeadline) {
            pingDeadline = CoreNow() + _times.pingPeriod;
            IPCTransportMessage ping;
            ping.actionCode = IPC_ACTION_PING;
            ping.processId = channel->processId.load();
            // A session whose process is gone has no reader: that is silence, which the idle limit
            // ends, not a broken queue.
            const auto written = WriteQueueTo(output, ping);
            if (written == IPCWriteResult::Failed || written == IPCWriteResult::Full) broken = true;
        }
        if (broken) {
            if (CoreNow() > errorDeadline) {
                KLOG_INF("Max time on writing or reading queues errors");
                break;
            }
        } else {
            errorDeadline = CoreNow() + _times.errorWindow;
        }
        if (!read.record) {
            KLOG_DET(boost::format("Nothing to read in %1% queue") % input);
            if (CoreNow() > idleDeadline) {
                KLOG_WRN(boost::format("The %1% queue will be close do inactivity") % input);
                KLOG_WRN(boost::format("The %1% queue will be close do inactivity") % output);
                break;
            }
        } else {
            const IPCTransportMessage& record = *read.record;
            idleDeadline = CoreNow() + _times.idleLimit;
            KLOG_DET(boost::format("New message in %1% queue, usid=%2% pid=%3%, actionCode= %4%") % input % sessionId %
                     channel->processId.load() % record.actionCode);
            if (channel->continueRunning.load() && record.processId != channel->processId.load()) {
                KLOG_DBG(boost::format("Update de process for new message in %1% queue, usid=%2% usepid=%3%, pid=%4% "
                                       ",actionCode= %5%") %
                         input % sessionId % channel->processId.load() % record.processId % record.actionCode);
                UpdateProcessIDs();
            }
            if (record.productCode == 0 && record.actionCode == IPC_ACTION_PING)
                KLOG_DBG("New IPC Ping response message");
            else if (channel->continueRunning.load())
                PostNewMessage(record, sessionId);
        }
        Common::Platform::Sleeper().SleepFor(_times.channelPause);
    }
    if (channel->deleteQueues.load()) {
        TryDeleteQueue(output);
        TryDeleteQueue(input);
    }
    KLOG_INF("<<");
    channel->ended.store(true);
}

void IPCCore::UpdateProcessIDs() {
    const auto processes = Common::ProcessInformation().GetRunningUserProcesses();
    std::lock_guard lock(_channelMutex);
    for (const auto& process : processes) {
        const auto found = _channels.find(process.sessionId);
        if (found != _channels.end()) found->second->processId.store(process.processId);
    }
}

void IPCCore::ReclaimClosedChannels() {
    std::lock_guard lock(_channelMutex);
    std::vector<std::uint64_t> closed;
    for (const auto& [session, channel] : _channels) {
        KLOG_DET(boost::format("Watting for %1%") % session);
        if (channel->ended.load()) {
            KLOG_INF(boost::format("%1% needs to be closed") % session);
            closed.push_back(session);
        }
    }
    if (!closed.empty()) KLOG_INF(boost::format("deleting %1% channels") % closed.size());
    for (const auto session : closed) {
        KLOG_INF(boost::format("deleting %1%") % session);
        // The thread has done its last step: the join returns at once.
        auto& channel = _channels[session];
        if (channel->thread.joinable()) channel->thread.join();
        _channels.erase(session);
    }
    std::erase_if(_replaced, [](const Channel& channel) {
        if (!channel->ended.load()) return false;
        if (channel->thread.joinable()) channel->thread.join();
        return true;
    });
}

void IPCCore::StopUsersInputReaders() {
    std::lock_guard lock(_channelMutex);
    for (const auto& [session, channel] : _channels) {
        KLOG_DET(boost::format("Senting continue = false for sid = %1%") % session);
        channel->continueRunning.store(false);
    }
    for (const auto& channel : _replaced) channel->continueRunning.store(false);
}

bool IPCCore::IPCSendMessage(const Common::IPCMessage& message, unsigned long long sessionId) {
    return SendMessageToUser(message, sessionId);
}

bool IPCCore::SendMessageToUser(const Common::IPCMessage& message, std::uint64_t sessionId) {
    KLOG_DET(">>");
    KLOG_DBG(boost::format("session owner id = %1%") % sessionId);
    Channel channel;
    {
        std::lock_guard lock(_channelMutex);
        const auto found = _channels.find(sessionId);
        if (found == _channels.end()) {
            KLOG_ERR(boost::format("There is no session id %1% ") % sessionId);
            return false;
        }
        channel = found->second;
    }
    // The channel closes after an overflow: what is sent meanwhile has no reader.
    if (channel->overflowed.load()) return false;
    auto record = IPCTransportMessage::FromMessage(message);
    if (!record) {
        KLOG_ERR(boost::format("IPC message refused: a text of product %1% action %2% is longer than its field") %
                 message.productCode % message.actionCode);
        return false;
    }
    record->processId = channel->processId.load();
    KLOG_DBG("Message to send ");
    // No wait for room and no lock held: a session that does not read holds up neither the
    // caller (which sends to every session in turn) nor registrations nor the other sessions.
    const auto output = _names.ServiceToUser(sessionId);
    const auto written = WriteQueueTo(output, *record, std::chrono::milliseconds(0));
    if (written == IPCWriteResult::Full) {
        std::lock_guard lock(_channelMutex);
        // Unless a new registration has replaced the channel, whose queues are not this one's to remove.
        const auto found = _channels.find(sessionId);
        if (found != _channels.end() && found->second == channel && !channel->overflowed.exchange(true)) {
            KLOG_WRN(boost::format("The %1% queue stays full: session %2% is closed") % output % sessionId);
            channel->deleteQueues.store(true);
            channel->continueRunning.store(false);
        }
    }
    KLOG_DET("<<");
    return written == IPCWriteResult::Written;
}

std::map<std::uint64_t, Common::IPCSessionData> IPCCore::GetUsersList() {
    std::lock_guard lock(_channelMutex);
    KLOG_DET(boost::format("InputChannels size %1%") % _channels.size());
    std::map<std::uint64_t, Common::IPCSessionData> users;
    for (const auto& [session, channel] : _channels) {
        Common::IPCSessionData data = channel->session;
        data.processId = channel->processId.load();
        KLOG_DET(boost::format("user:%1% ProcessPath:%2% ProcesPid:%3% UserId:%4%") % data.userName %
                 data.processPath.string() % data.processId % data.userId);
        users.emplace(session, std::move(data));
    }
    return users;
}

}  // namespace Korvel::CORE
