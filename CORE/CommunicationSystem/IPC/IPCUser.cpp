#include "CORE/CommunicationSystem/IPC/IPCUser.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/ProcessFunctions.h"
#include "Base/Common/Util/SignalHandling.h"
#include "CORE/CommunicationSystem/ICoreCommunicationSystem.h"

#include <boost/format.hpp>

#include <cstdlib>
#include <stdexcept>

namespace Korvel::CORE {

namespace {

std::atomic<bool> firstNameFailure{true};
std::atomic<bool> firstRegistration{true};

std::chrono::system_clock::time_point UserNow() { return Common::Platform::Clock().Now(); }

}  // namespace

void IPCUser::ResetProcessState() {
    firstNameFailure.store(true);
    firstRegistration.store(true);
}

IPCUser::IPCUser(MessageCallback onMessage, IPCQueueNames names, IPCTimes times) : IPCBase(std::move(names), times) {
    SetMessageCallback(std::move(onMessage));
    _registration.processId = GetPID();
    _registration.sessionId = GetSID();
    _registration.userId = GetSID();
    const auto name = GetUserNameFromId(_registration.userId);
    if (!name || !_registration.SetUserName(*name)) {
        if (!firstNameFailure.exchange(false)) KLOG_ERR("Unable to get User Name in IPC User");
    }
    if (const auto path = GetPath(_registration.processId)) _registration.SetProcessPath(path->string());
    _serviceToUser = _names.ServiceToUser(_registration.sessionId);
    _userToService = _names.UserToService(_registration.sessionId);
    StartMainReaderThread();
}

IPCUser::~IPCUser() { StopMainReaderThread(); }

std::map<std::uint64_t, Common::IPCSessionData> IPCUser::GetUsersList() {
    throw std::logic_error(ERROR_USER_NOT_IMPLEMENTED);
}

IPCTransportMessage IPCUser::LinkRecord(std::int32_t action) const {
    IPCTransportMessage record;
    record.actionCode = action;
    record.processId = _registration.processId;
    return record;
}

bool IPCUser::OpenServiceQueue(const std::string& name) {
    if (!OpenQueue(name)) return false;
    // Only the service (root) may have made a queue that carries this process's registration and
    // messages: the kernel says who created the one just opened.
    const auto creator = QueueCreator(name);
    if (creator && creator->uid == 0) return true;
    KLOG_ERR(boost::format("The queue %1% does not belong to the service (uid %2%), not used") % name %
             (creator ? std::to_string(creator->uid) : std::string("unknown")));
    ForgetQueue(name);
    return false;
}

void IPCUser::ThreadEntry(std::promise<void> started) {
    SetThreadName("IPCUser:MainThread");
    _running.store(true);
    started.set_value();
    Common::Logger::GetInstance()->RegisterThreadName(std::this_thread::get_id(), "IPCUser:MainThread");
    KLOG_INF("IPC User thread started");
    enum class State { Register, Open, Connected };
    State state = State::Register;
    auto deadline = UserNow() + _times.stateDeadline;
    while (_continue.load()) {
        switch (state) {
            case State::Register:
                TryDeleteQueue(_serviceToUser);
                TryDeleteQueue(_userToService);
                if (OpenServiceQueue(_names.registerQueue) && RegisterToService()) {
                    KLOG_INF("Start IPC queues with register successful");
                    state = State::Open;
                    deadline = UserNow() + _times.stateDeadline;
                    continue;
                }
                Common::Platform::Sleeper().SleepFor(_times.registerRetryPause);
                break;
            case State::Open:
                if (OpenServiceQueue(_userToService) && OpenServiceQueue(_serviceToUser)) {
                    KLOG_INF("Open IPC queues successful");
                    state = State::Connected;
                    deadline = UserNow() + _times.stateDeadline;
                } else if (UserNow() > deadline) {
                    KLOG_WRN("Unable to open message queues. Trying to register");
                    state = State::Register;
                } else {
                    Common::Platform::Sleeper().SleepFor(_times.openRetryPause);
                }
                break;
            case State::Connected:
                if (!QueuePresent(_userToService) || !QueuePresent(_serviceToUser)) {
                    KLOG_WRN("User queues do not exists. Trying to register");
                    state = State::Register;
                    deadline = UserNow() + _times.stateDeadline;
                    break;
                }
                if (WriteQueue(_userToService, LinkRecord(IPC_ACTION_KEEP_ALIVE))) {
                    const bool broken = ProcessQueueMessage();
                    if (broken && UserNow() > deadline) {
                        KLOG_WRN("Unable to read message queues. Trying to register");
                        state = State::Register;
                        deadline = UserNow() + _times.stateDeadline;
                    } else if (!broken) {
                        deadline = UserNow() + _times.stateDeadline;
                    }
                } else if (UserNow() > deadline) {
                    KLOG_WRN("Unable to write message queues. Trying to register");
                    state = State::Register;
                    deadline = UserNow() + _times.stateDeadline;
                }
                Common::Platform::Sleeper().SleepFor(_times.connectedPause);
                break;
        }
    }
    _running.store(false);
    KLOG_DET("<<");
}

bool IPCUser::RegisterToService() {
    KLOG_DET(">>");
    if (!WriteQueue(_names.registerQueue, _registration)) {
        KLOG_WRN(boost::format("There is no %1%") % _names.registerQueue);
        return false;
    }
    if (firstRegistration.load()) {
        Common::Platform::Sleeper().SleepFor(_times.firstRegistrationWait);
        KLOG_DET(boost::format("First user register to service %1%") % _names.registerQueue);
        firstRegistration.store(false);
    }
    KLOG_DET("<<");
    return true;
}

bool IPCUser::ProcessQueueMessage() {
    KLOG_DET(">>");
    auto read = ReadTransportQueue(_serviceToUser, _times.io);
    if (!read.record) {
        KLOG_DET(boost::format("Nothing to read in %1% queue") % _serviceToUser);
    } else if (read.record->processId != _registration.processId) {
        KLOG_WRN("The message is not for this user. Or this user is not valid");
    } else if (read.record->productCode == 0 && read.record->actionCode == IPC_ACTION_PING) {
        KLOG_INF("New IPC Ping message");
        WriteQueue(_userToService, LinkRecord(IPC_ACTION_PING));
    } else {
        PostNewMessage(*read.record, IPC_SERVICE_SESSION_ID);
    }
    KLOG_DET("<<");
    return read.error;
}

bool IPCUser::IPCSendMessage(const Common::IPCMessage& message, unsigned long long sessionId) {
    KLOG_DET(">>");
    if (sessionId != IPC_SERVICE_SESSION_ID) KLOG_ERR(boost::format("Error user %1%") % ERROR_USER_NOT_IMPLEMENTED);
    try {
        return SendMessageToCore(message);
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("ERROR message %1%") % error.what());
    } catch (...) {
        KLOG_ERR("ERROR message ??");
    }
    return false;
}

bool IPCUser::SendMessageToCore(const Common::IPCMessage& message) {
    auto record = IPCTransportMessage::FromMessage(message);
    if (!record) {
        KLOG_ERR(boost::format("IPC message refused: a text of product %1% action %2% is longer than its field") %
                 message.productCode % message.actionCode);
        return false;
    }
    record->processId = _registration.processId;
    try {
        return WriteQueue(_userToService, *record);
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("ERROR USER in IPC %1%") % error.what());
    } catch (...) {
        KLOG_ERR("ERROR IN IPC USER ??");
    }
    std::exit(0);
}

}  // namespace Korvel::CORE
