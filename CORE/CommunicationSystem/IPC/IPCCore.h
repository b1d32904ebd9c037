#pragma once

#include "Base/Common/ModuleSystem/ICommunicationIPC.h"
#include "CORE/CommunicationSystem/IPC/IPCBase.h"
#include "CORE/CommunicationSystem/IPC/UserToServiceChannelContext.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Korvel::CORE {

/// The service's end of the IPC with the user processes: keeps the registration queue open,
/// accepts the registration of every user process whose claims check out, and runs one channel
/// thread per session that creates the session's two queues (only the session's account may open
/// them), reads what the user process sends, pings it and closes when it falls silent.
class IPCCore : public Common::ICommunicationIPC, public IPCBase {
public:
    /// Called on the main reader thread once for each accepted registration.
    using SessionCallback = std::function<void(std::uint64_t sessionId)>;

    /// Starts the endpoint. `userProgram` is the executable a registering process must run.
    IPCCore(MessageCallback onMessage, SessionCallback onNewSession = {}, IPCQueueNames names = {}, IPCTimes times = {},
            std::filesystem::path userProgram = DefaultUserProgram());
    /// Removes every queue and ends every thread.
    ~IPCCore() override;

    /// Sends to the user process of a session; false without a channel or when the queue stays full.
    bool IPCSendMessage(const Common::IPCMessage& message, unsigned long long sessionId) override;
    bool SendMessageToUser(const Common::IPCMessage& message, std::uint64_t sessionId);
    /// The registered sessions, by session id.
    std::map<std::uint64_t, Common::IPCSessionData> GetUsersList() override;

    /// The user program beside the service's executable.
    static std::filesystem::path DefaultUserProgram();

protected:
    void ThreadEntry(std::promise<void> started) override;

private:
    using Channel = std::shared_ptr<UserToServiceChannelContext>;

    void ProcessQueueMessage(const IPCRegisterMessage& registration,
                             const std::optional<Common::Platform::RecordPeer>& sender);
    /// What the system says of the registering process; the reason of the refusal when the
    /// process is gone, belongs to another session or another account than the sender's (as the
    /// kernel gives it), or does not run the user program.
    std::expected<Common::IPCSessionData, std::string> VerifyRegistration(
        const IPCRegisterMessage& registration, const std::optional<Common::Platform::RecordPeer>& sender) const;
    /// Sessions of the account registered now, the one named left out (under the channel lock).
    std::size_t SessionsOf(std::uint32_t uid, std::uint64_t except) const;
    void StartUserInputReader(const IPCRegisterMessage& registration, Common::IPCSessionData session);
    void ThreadIPCChannel(const Channel& channel);
    bool CreateSessionQueue(const std::string& name, std::uint32_t ownerUid);
    void UpdateProcessIDs();
    void ReclaimClosedChannels();
    void StopUsersInputReaders();

    const SessionCallback _onNewSession;
    const std::filesystem::path _userProgram;
    /// Guards the channel table; never held across a wait on a queue.
    mutable std::mutex _channelMutex;
    std::map<std::uint64_t, Channel> _channels;
    /// Channels replaced by a new registration of their session, until their threads have ended.
    std::vector<Channel> _replaced;
};

}  // namespace Korvel::CORE
