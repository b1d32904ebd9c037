#pragma once

#include "Base/Common/ModuleSystem/ICommunicationIPC.h"
#include "CORE/CommunicationSystem/IPC/IPCBase.h"

#include <map>
#include <string>

namespace Korvel::CORE {

/// The user process's end of the IPC with the service: registers the process over the
/// registration queue, opens the two queues the service creates for the session (only queues that
/// the service made), keeps the link alive, answers pings, hands every other
/// message to the message callback, and sends the process's own messages to the service.
class IPCUser : public Common::ICommunicationIPC, public IPCBase {
public:
    /// Starts the endpoint: its main thread registers and keeps registering until the service answers.
    explicit IPCUser(MessageCallback onMessage, IPCQueueNames names = {}, IPCTimes times = {});
    ~IPCUser() override;

    /// Sends to the service (the session id should be IPC_SERVICE_SESSION_ID; another one is
    /// logged and the message goes to the service all the same).
    bool IPCSendMessage(const Common::IPCMessage& message, unsigned long long sessionId) override;
    bool SendMessageToCore(const Common::IPCMessage& message);
    /// Not available in the user process: throws std::logic_error ERROR_USER_NOT_IMPLEMENTED.
    std::map<std::uint64_t, Common::IPCSessionData> GetUsersList() override;

    /// Sets the process-wide first-registration and first-name-failure flags again (a new program start).
    static void ResetProcessState();

protected:
    void ThreadEntry(std::promise<void> started) override;

private:
    bool RegisterToService();
    /// Reads and handles one record; true when the read was broken.
    bool ProcessQueueMessage();
    /// Opens a queue of the service; false (and the handle dropped) when another account made it.
    bool OpenServiceQueue(const std::string& name);
    IPCTransportMessage LinkRecord(std::int32_t action) const;

    IPCRegisterMessage _registration;
    std::string _serviceToUser;
    std::string _userToService;
};

}  // namespace Korvel::CORE
