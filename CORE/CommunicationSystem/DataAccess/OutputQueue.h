#pragma once

#include "CORE/CommunicationSystem/DataAccess/OutputQueueData.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace Korvel::CORE {

/// The persistent queue of process messages over "OUTPUT_MQ"; it holds no messages in memory.
class OutputQueue {
public:
    explicit OutputQueue(std::weak_ptr<Common::IDataBase> database);

    /// Appends the message; false when it was not stored.
    bool Enqueue(const Common::ProcessMessageRequest& request);
    /// A copy of the oldest message (without GUID), none when empty; `pop` deletes it as well.
    std::unique_ptr<Common::ProcessMessageRequest> Top(bool pop);
    /// The oldest row with its id, none when empty (throws when the read failed).
    std::unique_ptr<OutputQueueData::Row> Front();
    /// Deletes the row of that id; false when the delete failed.
    bool Remove(std::uint64_t id);
    std::uint32_t Count();

private:
    std::mutex _mutex;
    OutputQueueData _data;
};

}  // namespace Korvel::CORE
