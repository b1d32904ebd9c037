#pragma once

#include "CORE/CommunicationSystem/DataAccess/OutputQueueData.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>

namespace Korvel::CORE {

/// The persistent queue of process messages over "OUTPUT_MQ". A message the table cannot take (a full
/// disk) is held in memory behind the stored ones and stored, in order, as soon as the table takes
/// rows again: it is lost only when the process ends first. A row whose delete fails is remembered
/// as removed and deleted later, so that it is not handed out again.
class OutputQueue {
public:
    explicit OutputQueue(std::weak_ptr<Common::IDataBase> database);

    /// Appends the message; false when it is held in memory because it could not be stored.
    bool Enqueue(const Common::ProcessMessageRequest& request);
    /// A copy of the oldest stored message (without GUID), none when none is stored; `pop` deletes
    /// it as well. Held messages are stored first when the table takes them.
    std::unique_ptr<Common::ProcessMessageRequest> Top(bool pop);
    /// The oldest stored row with its id, none when none is stored (throws when the read failed).
    /// Held messages are stored first when the table takes them.
    std::unique_ptr<OutputQueueData::Row> Front();
    /// Deletes the row of that id; false when the delete failed (the row is then no longer handed
    /// out, and its delete is tried again by the next read).
    bool Remove(std::uint64_t id);
    /// Stored rows and held messages.
    std::uint32_t Count();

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
    std::deque<Common::ProcessMessageRequest> _held;
    /// Rows removed whose delete failed. Each was the oldest row when it was removed, so every row
    /// still handed out has a greater id.
    std::set<std::uint64_t> _removed;
};

}  // namespace Korvel::CORE
