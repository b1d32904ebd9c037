#pragma once

#include "Base/Common/DataAccess/IDataBase.h"

#include <gmock/gmock.h>

namespace Korvel::Testing {

/// GoogleMock of the table-oriented database interface.
class MockDataBase : public Korvel::Common::IDataBase {
public:
    using ResponseTable = std::unique_ptr<DbResponseTable>;
    using RowIds = std::unique_ptr<std::vector<std::uint64_t>>;

    MOCK_METHOD(bool, CreateTable, (const TableDefinition&), (override));
    MOCK_METHOD(bool, CreateView, (const std::string&, const std::string&), (override));
    MOCK_METHOD(bool, Delete, (const std::string&, const Condition&), (override));
    MOCK_METHOD(ResponseTable, Get, (const std::string&, const Condition&, const Ordering&, std::uint64_t), (override));
    MOCK_METHOD(ResponseTable, Get,
                (const std::string&, const std::vector<DbCondition>&, DbLogicalExpresion, const Ordering&,
                 std::uint64_t),
                (override));
    MOCK_METHOD(bool, Set, (const std::string&, const DbValueMap&, const Condition&, std::uint64_t*), (override));
    MOCK_METHOD(bool, Set, (std::vector<TransactionItem>&), (override));
    MOCK_METHOD(RowIds, InsertOnly, (std::vector<TransactionItem>&), (override));
    MOCK_METHOD(bool, Delete, (std::vector<TransactionItem>&), (override));
    MOCK_METHOD(std::uint64_t, Count, (const std::string&, const Condition&, const Ordering&, std::uint64_t),
                (override));
    MOCK_METHOD(bool, VerifyIfExistsTable, (const std::string&), (override));
    MOCK_METHOD(bool, TruncateTable, (const std::string&), (override));
};

}  // namespace Korvel::Testing
