#pragma once

#include "CORE/CommunicationSystem/DataAccess/OutputQueueData.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace Korvel::CORE {

/// The persistent queue of process messages over "OUTPUT_MQ". A message the table cannot take (a full
/// disk) is held in memory behind the stored ones and stored, in order, as soon as the table takes
/// rows again: it is lost only when the process ends first. While the table refuses it, a held
/// message is handed out from memory after the stored rows, under an id of its own above every row
/// id, so that it is sent all the same; removed by that id, it is gone from memory and never
/// stored. A row whose delete fails is remembered as removed and deleted later, so that it is not
/// handed out again.
class OutputQueue {
public:
    explicit OutputQueue(std::weak_ptr<Common::IDataBase> database);

    /// Appends the message; false when it is held in memory because it could not be stored.
    bool Enqueue(const Common::ProcessMessageRequest& request);
    /// A copy of the oldest message (without GUID), none when the queue is empty; `pop` removes it
    /// as well. Held messages are stored first when the table takes them.
    std::unique_ptr<Common::ProcessMessageRequest> Top(bool pop);
    /// The oldest message with its id, none when the queue is empty (throws when the read failed):
    /// a stored row, else the first held message (its id then at or above HELD_ID_BASE). Held
    /// messages are stored first when the table takes them; the one handed out stays in memory
    /// until it is removed or the next read, so that it cannot be stored while it is being sent.
    std::unique_ptr<OutputQueueData::Row> Front();
    /// Removes the message of that id; false when the delete of its row failed (the row is then no
    /// longer handed out, and its delete is tried again by the next read).
    bool Remove(std::uint64_t id);
    /// Stores what is held, up to the first message the table refuses, and retries failed deletes;
    /// the number of messages still held in memory.
    std::uint32_t Settle();
    /// Stored rows and held messages.
    std::uint32_t Count();
    /// The messages held in memory.
    std::uint32_t Held();

    /// Ids of held messages start here, above every row id the table gives (positive 64-bit signed).
    static constexpr std::uint64_t HELD_ID_BASE = std::uint64_t(1) << 63;

private:
    /// Stores the held messages oldest first, up to the first one the table refuses; true when
    /// none is held any more. Under `_mutex`.
    bool StoreHeld();
    /// Deletes the rows removed before whose delete failed. Under `_mutex`.
    void RetryRemovals();
    /// Deletes the row, or remembers it as removed when that fails. Under `_mutex`.
    bool Delete(std::uint64_t id);
    /// The oldest row that is not removed. Under `_mutex`.
    std::unique_ptr<OutputQueueData::Row> First();

    std::mutex _mutex;
    OutputQueueData _data;
    /// Held messages in the order of queueing, each with its id (from HELD_ID_BASE on).
    std::deque<OutputQueueData::Row> _held;
    std::uint64_t _nextHeldId = HELD_ID_BASE;
    /// The held message last handed out by Front and not yet removed: it is not stored meanwhile.
    std::optional<std::uint64_t> _handedOut;
    /// Rows removed whose delete failed. Each was the oldest row when it was removed, so every row
    /// still handed out has a greater id.
    std::set<std::uint64_t> _removed;
};

}  // namespace Korvel::CORE
