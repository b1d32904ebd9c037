#pragma once

#include "Base/Common/Entities/IPCMessage.h"
#include "CORE/CommunicationSystem/IPC/IPCRegisterMessage.h"
#include "CORE/CommunicationSystem/IPC/IPCSettings.h"
#include "CORE/CommunicationSystem/IPC/IPCTransportMessage.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Korvel::CORE {

/// Who may use a queue that an endpoint creates.
enum class IPCQueueAccess {
    /// Opened or created with unrestricted permissions (every local account reads and writes it).
    Everyone,
    /// Created anew (an existing object of that name fails the creation) with mode 0600.
    OwnerOnly,
};

/// What one queue read gives: the record, if one arrived, and whether the read was broken (missing
/// queue or a record of the wrong size); a time-out is not broken.
template <typename Record>
struct IPCReadResult {
    std::unique_ptr<Record> record;
    bool error = false;
};

/// The part both IPC endpoints share: the table of open queues, the create, open, remove, read and
/// write operations on fixed-size records, the hand-off of a received record to the message
/// callback, and the start and stop of the endpoint's main reader thread.
class IPCBase {
public:
    /// Called with each received message and the session it came from (on the user side always
    /// IPC_SERVICE_SESSION_ID, the service).
    using MessageCallback = std::function<void(const Common::IPCMessage& message, std::uint64_t senderSessionId)>;

    IPCBase(const IPCBase&) = delete;
    IPCBase& operator=(const IPCBase&) = delete;

protected:
    IPCBase(IPCQueueNames names, IPCTimes times);
    virtual ~IPCBase();

    /// The body of the main reader thread: sets the running flag, then fulfils `started` (so that a
    /// second start right after the first one sees it), and clears the flag as it ends.
    virtual void ThreadEntry(std::promise<void> started) = 0;
    /// Starts the main reader thread unless it runs; returns once it runs.
    virtual void StartMainReaderThread();
    /// Stops the main reader thread; returns once it has ended (at once when none runs).
    void StopMainReaderThread();

    bool CreateQueue(const std::string& name, const IPCTransportMessage& recordType,
                     IPCQueueAccess access = IPCQueueAccess::Everyone);
    bool CreateQueue(const std::string& name, const IPCRegisterMessage& recordType,
                     IPCQueueAccess access = IPCQueueAccess::Everyone);
    bool OpenQueue(const std::string& name);
    bool TryDeleteQueue(const std::string& name);
    bool WriteQueue(const std::string& name, IPCTransportMessage record);
    bool WriteQueue(const std::string& name, IPCRegisterMessage record);
    IPCReadResult<IPCTransportMessage> ReadTransportQueue(const std::string& name, std::chrono::milliseconds timeout);
    IPCReadResult<IPCRegisterMessage> ReadRegisterQueue(const std::string& name, std::chrono::milliseconds timeout);
    /// Whether the system still holds a queue of that name.
    bool QueuePresent(const std::string& name) const;
    /// Names of every queue in the table.
    std::vector<std::string> QueueNames() const;
    /// Calls the message callback with the record's message and the session whose queue it was read
    /// from, on this thread; true when it ran to its end.
    bool PostNewMessage(const IPCTransportMessage& record, std::uint64_t senderSessionId);
    void SetMessageCallback(MessageCallback callback);

    const IPCQueueNames _names;
    const IPCTimes _times;
    std::atomic<bool> _continue{true};
    std::atomic<bool> _running{false};

private:
    struct Queue;

    bool Create(const std::string& name, std::size_t recordSize, IPCQueueAccess access);
    bool Write(const std::string& name, const void* record, std::size_t size);
    bool Read(const std::string& name, void* buffer, std::size_t size, std::chrono::milliseconds timeout, bool& error);
    template <typename Record>
    IPCReadResult<Record> ReadRecord(const std::string& name, std::chrono::milliseconds timeout);
    std::shared_ptr<Queue> Find(const std::string& name) const;
    void Store(const std::string& name, std::shared_ptr<Queue> queue);

    std::thread _mainThread;
    std::mutex _startMutex;
    mutable std::mutex _tableMutex;
    std::map<std::string, std::shared_ptr<Queue>> _queues;
    std::mutex _callbackMutex;
    MessageCallback _callback;
};

}  // namespace Korvel::CORE
