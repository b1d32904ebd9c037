#include "CORE/CommunicationSystem/DataAccess/OutputQueue.h"

#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <algorithm>
#include <exception>
#include <iterator>

namespace Korvel::CORE {

namespace {

// False also when the database is gone or its layer threw: the message is then held, not lost.
bool TryInsert(OutputQueueData& data, const Common::ProcessMessageRequest& request) {
    try {
        return data.Insert(request);
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable to store a process message: %1%") % error.what());
        return false;
    }
}

}  // namespace

OutputQueue::OutputQueue(std::weak_ptr<Common::IDataBase> database) : _data(std::move(database)) {}

bool OutputQueue::Enqueue(const Common::ProcessMessageRequest& request) {
    std::lock_guard lock(_mutex);
    // Behind every message held before it, so that the order stays the order of queueing.
    if (StoreHeld() && TryInsert(_data, request)) return true;
    _held.emplace_back(_nextHeldId++, request);
    return false;
}

bool OutputQueue::StoreHeld() {
    while (!_held.empty()) {
        // The one being sent stays in memory (stored now, it would be sent again), and with it, for
        // the order, every one behind it.
        if (_handedOut == _held.front().first) return false;
        if (!TryInsert(_data, _held.front().second)) return false;
        _held.pop_front();
        if (_held.empty()) KLOG_INF("The process messages held in memory are stored");
    }
    return true;
}

void OutputQueue::RetryRemovals() {
    for (auto id = _removed.begin(); id != _removed.end();) id = _data.Delete(*id) ? _removed.erase(id) : std::next(id);
}

bool OutputQueue::Delete(std::uint64_t id) {
    if (id >= HELD_ID_BASE) {
        // Sent from memory: it goes without ever having been stored.
        const auto held =
            std::find_if(_held.begin(), _held.end(), [id](const OutputQueueData::Row& row) { return row.first == id; });
        if (held != _held.end()) _held.erase(held);
        if (_handedOut == id) _handedOut.reset();
        return true;
    }
    if (_data.Delete(id)) return true;
    _removed.insert(id);
    return false;
}

std::unique_ptr<OutputQueueData::Row> OutputQueue::First() {
    // A message handed out before and not removed was not taken: it may be stored now.
    _handedOut.reset();
    StoreHeld();
    RetryRemovals();
    if (auto row = _data.GetFirst(_removed.empty() ? std::nullopt : std::optional<std::uint64_t>(*_removed.rbegin())))
        return row;
    // Every stored row is older than every held message.
    if (_held.empty()) return nullptr;
    _handedOut = _held.front().first;
    return std::make_unique<OutputQueueData::Row>(_held.front());
}

std::unique_ptr<Common::ProcessMessageRequest> OutputQueue::Top(bool pop) {
    std::lock_guard lock(_mutex);
    auto row = First();
    if (!row) return nullptr;
    if (pop) Delete(row->first);
    return std::make_unique<Common::ProcessMessageRequest>(std::move(row->second));
}

std::unique_ptr<OutputQueueData::Row> OutputQueue::Front() {
    std::lock_guard lock(_mutex);
    return First();
}

bool OutputQueue::Remove(std::uint64_t id) {
    std::lock_guard lock(_mutex);
    return Delete(id);
}

std::uint32_t OutputQueue::Settle() {
    std::lock_guard lock(_mutex);
    _handedOut.reset();
    StoreHeld();
    RetryRemovals();
    return static_cast<std::uint32_t>(_held.size());
}

std::uint32_t OutputQueue::Count() {
    std::lock_guard lock(_mutex);
    const std::uint32_t rows = _data.GetCount();
    const auto removed = static_cast<std::uint32_t>(_removed.size());
    return (rows > removed ? rows - removed : 0) + static_cast<std::uint32_t>(_held.size());
}

std::uint32_t OutputQueue::Held() {
    std::lock_guard lock(_mutex);
    return static_cast<std::uint32_t>(_held.size());
}

}  // namespace Korvel::CORE
