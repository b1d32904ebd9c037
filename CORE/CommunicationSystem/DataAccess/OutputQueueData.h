#pragma once

#include "Base/Common/DataAccess/IDataBase.h"
#include "Base/Common/Entities/ProcessMessageRequest.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace Korvel::CORE {

/// The table "OUTPUT_MQ" of the agent database: process messages waiting for the node's
/// acceptance, oldest first by "id". The agent GUID is not stored; the sender sets it when posting.
class OutputQueueData {
public:
    static constexpr const char* TABLE = "OUTPUT_MQ";
    static constexpr const char* COLUMN_NAME_OUTPUT_MQ_id = "id";
    static constexpr const char* COLUMN_PRODUCT_ID = "product_id";
    static constexpr const char* COLUMN_ACTION_CODE = "action_code";
    static constexpr const char* COLUMN_VALUE = "value";

    using Row = std::pair<std::uint64_t, Common::ProcessMessageRequest>;

    /// Creates the table unless it exists (its rows stay).
    explicit OutputQueueData(std::weak_ptr<Common::IDataBase> database);
    virtual ~OutputQueueData() = default;

    /// Appends one row; false when the database refused it (the message is then not queued).
    bool Insert(const Common::ProcessMessageRequest& request);
    /// The oldest row (of those with an id above `after`, when given), none when there is none.
    /// Throws std::runtime_error when such rows exist but could not be read, so that a failed read
    /// is never taken for an empty queue.
    std::unique_ptr<Row> GetFirst(std::optional<std::uint64_t> after = std::nullopt);
    /// The number of rows (0 also when the count fails).
    std::uint32_t GetCount();
    /// Deletes the row with that id; false when the statement failed.
    bool Delete(std::uint64_t id);

private:
    std::shared_ptr<Common::IDataBase> Lock() const;

    std::weak_ptr<Common::IDataBase> _database;
    std::mutex _mutex;
};

}  // namespace Korvel::CORE
