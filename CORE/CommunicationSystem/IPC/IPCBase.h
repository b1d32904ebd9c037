#pragma once

#include "Base/Common/Entities/IPCMessage.h"
#include "Base/Common/Platform/IRecordChannels.h"
#include "CORE/CommunicationSystem/IPC/AccountLogPace.h"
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

/// What one queue read gives: the record, if one arrived, the process that sent it (as the kernel
/// tells it), and whether the read was broken (missing queue, a record of the wrong size, or a
/// queue whose other end is gone); a time-out is not broken.
template <typename Record>
struct IPCReadResult {
    std::unique_ptr<Record> record;
    std::optional<Common::Platform::RecordPeer> sender;
    bool error = false;
};

/// What one queue write gave: placed; not placed because nobody has opened the queue to read and
/// the records kept for its reader fill it; not placed because the reader leaves the queue full;
/// not placed for another reason.
enum class IPCWriteResult { Written, NoReader, Full, Failed };

/// The part both IPC endpoints share: the table of open queues (record channels of the platform,
/// which the kernel carries), the create, open, remove, read and write operations on fixed-size
/// records, the hand-off of a received record to the message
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

    /// Creates the queue that this endpoint reads (and, for a session's service-to-user queue,
    /// writes to the reader that opened it); only `writerUid` may open it when set, every account
    /// otherwise. A queue of that name that already exists fails the creation.
    bool CreateQueue(const std::string& name, const IPCTransportMessage& recordType,
                     std::optional<std::uint32_t> writerUid = std::nullopt);
    bool CreateQueue(const std::string& name, const IPCRegisterMessage& recordType,
                     std::optional<std::uint32_t> writerUid = std::nullopt);
    /// Opens a queue that the other endpoint created.
    bool OpenQueue(const std::string& name);
    /// The process that created an opened queue; empty for a queue this endpoint created or never opened.
    std::optional<Common::Platform::RecordPeer> QueueCreator(const std::string& name) const;
    /// Closes this endpoint's handle of the queue (the queue itself stays).
    void ForgetQueue(const std::string& name);
    bool TryDeleteQueue(const std::string& name);
    bool WriteQueue(const std::string& name, IPCTransportMessage record);
    /// As WriteQueue; also tells a queue that nobody has opened to read while the records kept for
    /// its reader fill it (the record is not placed).
    IPCWriteResult WriteQueueTo(const std::string& name, const IPCTransportMessage& record);
    /// As WriteQueueTo, waiting at most `timeout` for room (zero: not at all).
    IPCWriteResult WriteQueueTo(const std::string& name, const IPCTransportMessage& record,
                                std::chrono::milliseconds timeout);
    bool WriteQueue(const std::string& name, IPCRegisterMessage record);
    /// Hands the records that a created queue kept while nobody read it to the reader that opened
    /// it since, without waiting.
    void DeliverKept(const std::string& name);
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
    /// Paces the log lines of records that other accounts send and that are refused.
    AccountLogPace _logPace{_times.logPaceWindow};
    std::atomic<bool> _continue{true};
    std::atomic<bool> _running{false};

private:
    using Queue = Common::Platform::IRecordChannel;

    bool Create(const std::string& name, std::size_t recordSize, std::optional<std::uint32_t> writerUid);
    IPCWriteResult Write(const std::string& name, const void* record, std::size_t size,
                         std::chrono::milliseconds timeout);
    /// Logs the troubles the queue met while accepting connections.
    static void LogProblems(const std::string& name, Queue& queue);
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
