#include "CORE/CommunicationSystem/IPC/IPCBase.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/SignalHandling.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/format.hpp>
#include <boost/interprocess/ipc/message_queue.hpp>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Korvel::CORE {

namespace bip = boost::interprocess;

/// One open queue; shared, so that a send or receive in progress keeps it while the table entry is
/// replaced or dropped.
struct IPCBase::Queue {
    template <typename... Args>
    explicit Queue(Args&&... args) : queue(std::forward<Args>(args)...) {}
    bip::message_queue queue;
};

namespace {

/// A received record is read into a buffer of the queue's record size, so that a record of another
/// size is seen (and refused) rather than failing the receive; a queue whose record size is absurd
/// is read with the expected size only.
constexpr std::size_t IPC_MAX_RECEIVE_BUFFER = 1U << 20;

/// Whole seconds since the epoch of now + timeout (the fraction dropped), as the queue library's UTC time.
boost::posix_time::ptime IPCDeadline(std::chrono::milliseconds timeout) {
    const auto deadline = Common::Platform::Clock().Now() + timeout;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline.time_since_epoch()).count();
    return boost::posix_time::from_time_t(static_cast<std::time_t>(seconds));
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

bool IPCBase::QueuePresent(const std::string& name) const {
    return Common::Platform::MessageQueueObjects().Exists(name);
}

bool IPCBase::Create(const std::string& name, std::size_t recordSize, IPCQueueAccess access) {
    KLOG_DET(">>");
    KLOG_DBG(boost::format("about to create queue %1%") % name);
    bool created = false;
    try {
        std::shared_ptr<Queue> queue;
        if (access == IPCQueueAccess::Everyone) {
            bip::permissions everyone;
            everyone.set_unrestricted();
            queue =
                std::make_shared<Queue>(bip::open_or_create, name.c_str(), IPC_QUEUE_CAPACITY, recordSize, everyone);
        } else {
            queue = std::make_shared<Queue>(bip::create_only, name.c_str(), IPC_QUEUE_CAPACITY, recordSize,
                                            bip::permissions(0600));
        }
        Store(name, std::move(queue));
        created = true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Error creting queue %1%") % error.what());
    }
    KLOG_DBG("<<");
    return created;
}

bool IPCBase::CreateQueue(const std::string& name, const IPCTransportMessage&, IPCQueueAccess access) {
    return Create(name, sizeof(IPCTransportMessage), access);
}

bool IPCBase::CreateQueue(const std::string& name, const IPCRegisterMessage&, IPCQueueAccess access) {
    return Create(name, sizeof(IPCRegisterMessage), access);
}

bool IPCBase::OpenQueue(const std::string& name) {
    KLOG_DET(">>");
    bool opened = false;
    try {
        Store(name, std::make_shared<Queue>(bip::open_only, name.c_str()));
        opened = true;
    } catch (const std::exception& error) {
        KLOG_ERR(error.what());
    }
    KLOG_DET("<<");
    return opened;
}

bool IPCBase::TryDeleteQueue(const std::string& name) {
    KLOG_DET(">>");
    KLOG_DET(boost::format("Removing queue %1%") % name);
    bool removed = false;
    try {
        removed = bip::message_queue::remove(name.c_str());
    } catch (const std::exception& error) {
        KLOG_ERR(error.what());
    }
    KLOG_DET("<<");
    return removed;
}

bool IPCBase::Write(const std::string& name, const void* record, std::size_t size) {
    KLOG_DET(">>");
    const auto queue = Find(name);
    if (!queue) {
        KLOG_ERR(boost::format("NO QUEUE %1%") % name);
        return false;
    }
    bool written = false;
    try {
        KLOG_DBG(boost::format("about to write in queue %1%") % name);
        const auto deadline = IPCDeadline(_times.io);
        KLOG_DET(boost::format("about to waitUntil %1%") % boost::posix_time::to_simple_string(deadline));
        if (const auto count = queue->queue.get_num_msg(); count >= IPC_QUEUE_CAPACITY)
            KLOG_WRN(boost::format("queue is full %1%") % count);
        written = queue->queue.timed_send(record, size, 0, deadline);
    } catch (const bip::interprocess_exception& error) {
        KLOG_ERR(boost::format("IPC WQ ERROR %1%") % error.what());
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("ERROR in IPC WQ %1%") % error.what());
    } catch (...) {
        KLOG_ERR("ERROR IN IPC WQ ??");
    }
    KLOG_DET("<<");
    return written;
}

bool IPCBase::WriteQueue(const std::string& name, IPCTransportMessage record) {
    return Write(name, &record, sizeof(record));
}

bool IPCBase::WriteQueue(const std::string& name, IPCRegisterMessage record) {
    return Write(name, &record, sizeof(record));
}

// Receives one record image into `buffer` (exactly `size` bytes on success); false when none came
// or it was refused; `error` is set for a missing queue or a record of the wrong size.
bool IPCBase::Read(const std::string& name, void* buffer, std::size_t size, std::chrono::milliseconds timeout,
                   bool& error) {
    KLOG_DET(">>");
    error = false;
    const auto queue = Find(name);
    if (!queue) {
        KLOG_ERR(boost::format("NO QUEUE %1%") % name);
        error = true;
        return false;
    }
    bool received = false;
    try {
        KLOG_DBG(boost::format("about to read from queue %1%") % name);
        const std::size_t largest = queue->queue.get_max_msg_size();
        std::vector<std::byte> image(largest > size && largest <= IPC_MAX_RECEIVE_BUFFER ? largest : size);
        bip::message_queue::size_type receivedSize = 0;
        unsigned priority = 0;
        if (!queue->queue.timed_receive(image.data(), image.size(), receivedSize, priority, IPCDeadline(timeout))) {
            KLOG_DET(boost::format("Timeout reading %1%") % name);
        } else if (receivedSize != size) {
            KLOG_ERR("ERROR IN MESSAGE SIZE");
            error = true;
        } else {
            std::copy_n(image.data(), size, static_cast<std::byte*>(buffer));
            received = true;
        }
    } catch (const bip::interprocess_exception& failure) {
        KLOG_ERR(boost::format("IPC RQ ERROR %1%") % failure.what());
    } catch (const std::exception& failure) {
        KLOG_ERR(boost::format("ERROR in IPC RQ %1%") % failure.what());
    } catch (...) {
        KLOG_ERR("ERROR IN IPC RQ ??");
    }
    KLOG_DET("<<");
    return received;
}

template <typename Record>
IPCReadResult<Record> IPCBase::ReadRecord(const std::string& name, std::chrono::milliseconds timeout) {
    IPCReadResult<Record> result;
    std::vector<std::byte> image(sizeof(Record));
    if (Read(name, image.data(), image.size(), timeout, result.error)) {
        if (auto record = Record::FromBytes(image)) result.record = std::make_unique<Record>(*record);
    }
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
