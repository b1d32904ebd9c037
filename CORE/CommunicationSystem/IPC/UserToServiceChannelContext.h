#pragma once

#include "Base/Common/Entities/IPCSessionData.h"
#include "CORE/CommunicationSystem/IPC/IPCRegisterMessage.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <string>
#include <thread>

namespace Korvel::CORE {

/// One registered user session on the service side; shared between the channel table and the
/// session's channel thread.
struct UserToServiceChannelContext {
    /// `session` holds what the service checked of the registering process (its user, user id
    /// and executable), which the channel reports instead of the record's own claims.
    UserToServiceChannelContext(const IPCRegisterMessage& registration, Common::IPCSessionData session);

    /// The registration record as received.
    const IPCRegisterMessage registration;
    const Common::IPCSessionData session;
    /// The session's current user process.
    std::atomic<std::uint64_t> processId;
    /// Owner of the session's queues: the checked process's real user id.
    const std::uint32_t ownerUid;
    std::atomic<bool> continueRunning{true};
    std::atomic<bool> deleteQueues{true};
    /// Set once a send found the session's queue full: the channel closes and nothing more is sent.
    std::atomic<bool> overflowed{false};
    std::promise<void> started;
    std::thread thread;
    /// Set by the channel thread as its last step.
    std::atomic<bool> ended{false};

    std::uint64_t SessionId() const { return registration.sessionId; }
    /// The registration as one log line.
    std::string ToString() const;
};

}  // namespace Korvel::CORE
