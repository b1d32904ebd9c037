#include "CORE/CommunicationSystem/IPC/IPCBase.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/SignalHandling.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/format.hpp>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Korvel::CORE {

namespace {

/// Whole seconds since the epoch of now + timeout (the fraction dropped), as the queue library's UTC time.
boost::posix_time::ptime IPCDeadline(std::chrono::milliseconds timeout) {
    const auto deadline = Common::Platform::Clock().Now() + timeout;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline.time_since_epoch()).count();
    return boost::posix_time::from_time_t(static_cast<std::time_t>(seconds));
}

/// What is left from now until the deadline (none once it has passed).
std::chrono::milliseconds TimeUntil(const boost::posix_time::ptime& deadline) {
    const auto end = std::chrono::system_clock::time_point(
        std::chrono::seconds((deadline - boost::posix_time::from_time_t(0)).total_seconds()));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Common::Platform::Clock().Now());
    return std::max(left, std::chrono::milliseconds(0));
}

std::string DoublePercent(const std::string& text) {
    std::string doubled;
    doubled.reserve(text.size());
    for (char c : text) {
        doubled += c;
        if (c == '%') doubled += '%';
    }
    return doubled;
}

}  // namespace

IPCBase::IPCBase(IPCQueueNames names, IPCTimes times) : _names(std::move(names)), _times(times) {}

IPCBase::~IPCBase() {
    KLOG_DET(">>");
    StopMainReaderThread();
    {
        std::lock_guard lock(_tableMutex);
        _queues.clear();
    }
    KLOG_DET("<<");
}

void IPCBase::SetMessageCallback(MessageCallback callback) {
    std::lock_guard lock(_callbackMutex);
    _callback = std::move(callback);
}

void IPCBase::StartMainReaderThread() {
    KLOG_DBG(">>");
    KLOG_INF("Starting IPCBase");
    {
        std::lock_guard lock(_startMutex);
        if (!_running.load()) {
            if (_mainThread.joinable()) _mainThread.join();  // a thread that ended by itself
            _continue.store(true);
            std::promise<void> started;
            auto running = started.get_future();
            _mainThread =
                std::thread([this, promise = std::move(started)]() mutable { ThreadEntry(std::move(promise)); });
            running.wait();
        }
    }
    KLOG_DBG("<<");
}

void IPCBase::StopMainReaderThread() {
    KLOG_INF("Stoping IPCBase");
    SetThreadUnhandleCallback();
    try {
        std::lock_guard lock(_startMutex);
        if (_running.load()) {
            KLOG_INF("Stopping ipc main thread");
            _continue.store(false);
        }
        if (_mainThread.joinable()) _mainThread.join();
        _running.store(false);
    } catch (...) {
        KLOG_ERR("Error in IPCBase destructor");
    }
}

std::shared_ptr<IPCBase::Queue> IPCBase::Find(const std::string& name) const {
    std::lock_guard lock(_tableMutex);
    const auto found = _queues.find(name);
    return found == _queues.end() ? nullptr : found->second;
}

void IPCBase::Store(const std::string& name, std::shared_ptr<Queue> queue) {
    std::lock_guard lock(_tableMutex);
    _queues[name] = std::move(queue);
}

std::vector<std::string> IPCBase::QueueNames() const {
    std::lock_guard lock(_tableMutex);
    std::vector<std::string> names;
    for (const auto& [name, queue] : _queues) names.push_back(name);
    return names;
}

bool IPCBase::QueuePresent(const std::string& name) const { return Common::Platform::RecordChannels().Exists(name); }

std::optional<Common::Platform::RecordPeer> IPCBase::QueueCreator(const std::string& name) const {
    const auto queue = Find(name);
    return queue ? queue->Peer() : std::nullopt;
}

void IPCBase::ForgetQueue(const std::string& name) {
    std::lock_guard lock(_tableMutex);
    _queues.erase(name);
}

bool IPCBase::Create(const std::string& name, std::size_t recordSize, std::optional<std::uint32_t> writerUid) {
    KLOG_DET(">>");
    KLOG_DBG(boost::format("about to create queue %1%") % name);
    auto queue = Common::Platform::RecordChannels().Create(name, recordSize, IPC_QUEUE_CAPACITY, writerUid);
    if (queue)
        Store(name, std::move(*queue));
    else
        KLOG_ERR(boost::format("Error creting queue %1%") % queue.error());
    KLOG_DBG("<<");
    return queue.has_value();
}

bool IPCBase::CreateQueue(const std::string& name, const IPCTransportMessage&, std::optional<std::uint32_t> writerUid) {
    return Create(name, sizeof(IPCTransportMessage), writerUid);
}

bool IPCBase::CreateQueue(const std::string& name, const IPCRegisterMessage&, std::optional<std::uint32_t> writerUid) {
    return Create(name, sizeof(IPCRegisterMessage), writerUid);
}

bool IPCBase::OpenQueue(const std::string& name) {
    KLOG_DET(">>");
    // The larger record sets the room: a user process writes both kinds.
    auto queue = Common::Platform::RecordChannels().Open(name, sizeof(IPCRegisterMessage), IPC_QUEUE_CAPACITY);
    if (queue)
        Store(name, std::move(*queue));
    else
        KLOG_ERR(queue.error());
    KLOG_DET("<<");
    return queue.has_value();
}

bool IPCBase::TryDeleteQueue(const std::string& name) {
    KLOG_DET(">>");
    KLOG_DET(boost::format("Removing queue %1%") % name);
    const bool removed = Common::Platform::RecordChannels().Remove(name);
    KLOG_DET("<<");
    return removed;
}

void IPCBase::LogProblems(const std::string& name, Queue& queue) {
    while (const auto problem = queue.TakeProblem()) KLOG_ERR(boost::format("IPC queue %1%: %2%") % name % *problem);
}

IPCWriteResult IPCBase::Write(const std::string& name, const void* record, std::size_t size,
                              std::chrono::milliseconds timeout) {
    KLOG_DET(">>");
    const auto queue = Find(name);
    if (!queue) {
        KLOG_ERR(boost::format("NO QUEUE %1%") % name);
        return IPCWriteResult::Failed;
    }
    IPCWriteResult written = IPCWriteResult::Failed;
    try {
        KLOG_DBG(boost::format("about to write in queue %1%") % name);
        const auto deadline = IPCDeadline(timeout);
        KLOG_DET(boost::format("about to waitUntil %1%") % boost::posix_time::to_simple_string(deadline));
        if (const auto count = queue->RecordsWaiting(); count >= IPC_QUEUE_CAPACITY)
            KLOG_WRN(boost::format("queue is full %1%") % count);
        // A zero time-out tries once: the deadline in whole seconds may lie in the past already.
        const auto wait = timeout.count() == 0 ? timeout : TimeUntil(deadline);
        const auto status = queue->Send(std::span(static_cast<const std::byte*>(record), size), wait);
        LogProblems(name, *queue);
        if (status == Common::Platform::SendStatus::Sent) written = IPCWriteResult::Written;
        if (status == Common::Platform::SendStatus::Full) written = IPCWriteResult::Full;
        if (status == Common::Platform::SendStatus::NoReader) {
            KLOG_DBG(boost::format("Nobody reads queue %1%") % name);
            written = IPCWriteResult::NoReader;
        }
        if (status == Common::Platform::SendStatus::Broken)
            KLOG_ERR(boost::format("IPC WQ ERROR %1%") % "the reader closed the queue");
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("ERROR in IPC WQ %1%") % error.what());
    } catch (...) {
        KLOG_ERR("ERROR IN IPC WQ ??");
    }
    KLOG_DET("<<");
    return written;
}

bool IPCBase::WriteQueue(const std::string& name, IPCTransportMessage record) {
    return Write(name, &record, sizeof(record), _times.io) == IPCWriteResult::Written;
}

IPCWriteResult IPCBase::WriteQueueTo(const std::string& name, const IPCTransportMessage& record) {
    return Write(name, &record, sizeof(record), _times.io);
}

IPCWriteResult IPCBase::WriteQueueTo(const std::string& name, const IPCTransportMessage& record,
                                     std::chrono::milliseconds timeout) {
    return Write(name, &record, sizeof(record), timeout);
}

bool IPCBase::WriteQueue(const std::string& name, IPCRegisterMessage record) {
    return Write(name, &record, sizeof(record), _times.io) == IPCWriteResult::Written;
}

void IPCBase::DeliverKept(const std::string& name) {
    if (const auto queue = Find(name)) queue->Deliver();
}

// Receives one record image of exactly the record's size; a record of another size is dropped
// (the kernel tells its size, and nothing past the buffer is ever written) and marks the read.
template <typename Record>
IPCReadResult<Record> IPCBase::ReadRecord(const std::string& name, std::chrono::milliseconds timeout) {
    KLOG_DET(">>");
    IPCReadResult<Record> result;
    const auto queue = Find(name);
    if (!queue) {
        KLOG_ERR(boost::format("NO QUEUE %1%") % name);
        result.error = true;
        return result;
    }
    try {
        KLOG_DBG(boost::format("about to read from queue %1%") % name);
        std::vector<std::byte> image(sizeof(Record));
        const auto receipt = queue->Receive(image, TimeUntil(IPCDeadline(timeout)));
        LogProblems(name, *queue);
        switch (receipt.status) {
            case Common::Platform::RecordStatus::Record:
                if (auto record = Record::FromBytes(image)) result.record = std::make_unique<Record>(*record);
                result.sender = receipt.sender;
                break;
            case Common::Platform::RecordStatus::TimedOut:
                KLOG_DET(boost::format("Timeout reading %1%") % name);
                break;
            case Common::Platform::RecordStatus::WrongSize:
                // Any account may send to the service: its records of the wrong size are logged at a bounded rate.
                if (_logPace.Admit(receipt.sender ? std::optional(receipt.sender->uid) : std::nullopt))
                    KLOG_ERR("ERROR IN MESSAGE SIZE");
                result.error = true;
                break;
            case Common::Platform::RecordStatus::Broken:
                KLOG_ERR(boost::format("IPC RQ ERROR %1%") % "the writer closed the queue");
                result.error = true;
                break;
        }
    } catch (const std::exception& failure) {
        KLOG_ERR(boost::format("ERROR in IPC RQ %1%") % failure.what());
    } catch (...) {
        KLOG_ERR("ERROR IN IPC RQ ??");
    }
    KLOG_DET("<<");
    return result;
}

IPCReadResult<IPCTransportMessage> IPCBase::ReadTransportQueue(const std::string& name,
                                                               std::chrono::milliseconds timeout) {
    return ReadRecord<IPCTransportMessage>(name, timeout);
}

IPCReadResult<IPCRegisterMessage> IPCBase::ReadRegisterQueue(const std::string& name,
                                                             std::chrono::milliseconds timeout) {
    return ReadRecord<IPCRegisterMessage>(name, timeout);
}

bool IPCBase::PostNewMessage(const IPCTransportMessage& record, std::uint64_t senderSessionId) {
    KLOG_DET(">>");
    MessageCallback callback;
    {
        std::lock_guard lock(_callbackMutex);
        callback = _callback;
    }
    if (!callback) {
        KLOG_ERR("IPCBase Invalid callback");
        return false;
    }
    bool posted = false;
    try {
        callback(record.ToMessage(), senderSessionId);
        posted = true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Exception on post IPC message: %1%") % DoublePercent(error.what()));
    } catch (...) {
        KLOG_ERR("Unkown exception on post IPC message");
    }
    KLOG_DET("<<");
    return posted;
}

}  // namespace Korvel::CORE
