#include "CORE/CommunicationSystem/DataAccess/OutputQueueData.h"

#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/WxStringFromStdString.h"
#include "Base/Common/Util/WxStringFunctions.h"

#include <stdexcept>

namespace Korvel::CORE {

using Common::IDataBase;

OutputQueueData::OutputQueueData(std::weak_ptr<IDataBase> database) : _database(std::move(database)) {
    IDataBase::TableDefinition table(TABLE);
    table.columns = {{COLUMN_NAME_OUTPUT_MQ_id, IDataBase::DbType::Integer, false},
                     {COLUMN_PRODUCT_ID, IDataBase::DbType::Integer, false},
                     {COLUMN_ACTION_CODE, IDataBase::DbType::Integer, false},
                     {COLUMN_VALUE, IDataBase::DbType::Text, false}};
    IDataBase::ConstraintDefinition key;
    key.name = COLUMN_NAME_OUTPUT_MQ_id;
    key.type = IDataBase::ConstraintType::PrimaryKey;
    key.columns = {COLUMN_NAME_OUTPUT_MQ_id};
    table.constraints.push_back(key);
    Lock()->CreateTable(table);
}

std::shared_ptr<IDataBase> OutputQueueData::Lock() const {
    // Throws std::bad_weak_ptr when the database object is gone.
    return std::shared_ptr<IDataBase>(_database);
}

bool OutputQueueData::Insert(const Common::ProcessMessageRequest& request) {
    std::lock_guard lock(_mutex);
    const IDataBase::DbValueMap values = {{COLUMN_ACTION_CODE, static_cast<std::uint64_t>(request.actionCode)},
                                          {COLUMN_PRODUCT_ID, static_cast<std::uint64_t>(request.applicationCode)},
                                          {COLUMN_VALUE, ::ToUtf8(request.message)}};
    return Lock()->Set(TABLE, values, std::nullopt, nullptr);
}

std::unique_ptr<OutputQueueData::Row> OutputQueueData::GetFirst(std::optional<std::uint64_t> after) {
    std::lock_guard lock(_mutex);
    const auto database = Lock();
    IDataBase::Condition condition;
    if (after) condition = IDataBase::DbCondition{COLUMN_NAME_OUTPUT_MQ_id, IDataBase::DbCondition::Greater, *after};
    const auto table =
        database->Get(TABLE, condition, std::vector<IDataBase::DbOrdering>{{COLUMN_NAME_OUTPUT_MQ_id, true}}, 1);
    if (!table || table->rows.empty()) {
        // The interface gives no rows both for an empty table and for a failed read.
        if (database->Count(TABLE, condition, std::nullopt, 0) > 0)
            throw std::runtime_error("The oldest queued message could not be read");
        return nullptr;
    }
    const auto& row = table->rows.front();
    auto first = std::make_unique<Row>();
    first->first = std::get<std::uint64_t>(row.at(0));
    first->second.applicationCode = static_cast<std::uint32_t>(std::get<std::uint64_t>(row.at(1)));
    first->second.actionCode = static_cast<std::uint32_t>(std::get<std::uint64_t>(row.at(2)));
    first->second.message = ::WxStringFromStdString(std::get<std::string>(row.at(3)));
    return first;
}

std::uint32_t OutputQueueData::GetCount() {
    std::lock_guard lock(_mutex);
    return static_cast<std::uint32_t>(Lock()->Count(TABLE, std::nullopt, std::nullopt, 0));
}

bool OutputQueueData::Delete(std::uint64_t id) {
    std::lock_guard lock(_mutex);
    return Lock()->Delete(TABLE, IDataBase::DbCondition{COLUMN_NAME_OUTPUT_MQ_id, IDataBase::DbCondition::Equal, id});
}

}  // namespace Korvel::CORE
