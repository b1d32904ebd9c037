#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Korvel::CORE {

/// Names of the IPC queues: the registration queue and the prefixes of a session's two queues
/// (the session id follows in decimal). Tests give every case names of its own.
struct IPCQueueNames {
    std::string registerQueue = "KORVEL_IPC_Q_REGISTER";
    std::string serviceToUserPrefix = "KORVEL_IPC_Q_SERVICE_TO_USER_";
    std::string userToServicePrefix = "KORVEL_IPC_Q_USER_TO_SERVICE_";

    std::string ServiceToUser(std::uint64_t sessionId) const { return serviceToUserPrefix + std::to_string(sessionId); }
    std::string UserToService(std::uint64_t sessionId) const { return userToServicePrefix + std::to_string(sessionId); }
};

/// Every wait of the IPC endpoints (wall-clock); the defaults are the product's.
struct IPCTimes {
    /// Every queue send and receive.
    std::chrono::milliseconds io{2000};
    // Service side.
    std::chrono::milliseconds pingPeriod{10000};
    std::chrono::milliseconds idleLimit{35000};
    std::chrono::milliseconds errorWindow{10000};
    std::chrono::milliseconds channelPause{100};
    std::chrono::milliseconds createRetryPause{1000};
    /// Pause of the service's main thread after a pass that could not create the registration queue.
    std::chrono::milliseconds registerQueueRetryPause{1000};
    /// Window over which the refused records of one account leave a bounded number of log lines.
    std::chrono::milliseconds logPaceWindow{3600000};
    // User side.
    std::chrono::milliseconds stateDeadline{10000};
    std::chrono::milliseconds registerRetryPause{2000};
    std::chrono::milliseconds openRetryPause{1000};
    std::chrono::milliseconds connectedPause{100};
    std::chrono::milliseconds firstRegistrationWait{5000};
};

/// Number of records a queue holds.
inline constexpr unsigned IPC_QUEUE_CAPACITY = 16;
/// Sessions that one account may have registered at once (channels being replaced count until
/// they have ended): an account has one session per login.
inline constexpr std::size_t IPC_MAX_SESSIONS_PER_ACCOUNT = 16;
/// Session id with which a user process addresses the service.
inline constexpr std::uint64_t IPC_SERVICE_SESSION_ID = 18446744073709551615ULL;
/// Action codes of the link's own messages (product 0).
inline constexpr std::int32_t IPC_ACTION_KEEP_ALIVE = 514;
inline constexpr std::int32_t IPC_ACTION_PING = 518;

}  // namespace Korvel::CORE
