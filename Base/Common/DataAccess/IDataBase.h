#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Korvel::Common {

/// The table-oriented database interface handed to the core's managers and to every module.
/// Implementations turn the records below into SQL, bind every value, and report failures by
/// their results (false, null, 0), never by exceptions.
class IDataBase {
public:
    /// Stands for the row id that an earlier item of the same multi-item Set wrote into `table`.
    struct DbLastInsertedOnTransaction {
        std::string table;
        bool operator==(const DbLastInsertedOnTransaction&) const = default;
    };
    /// SQL NULL (only in results).
    struct DbNull_t {
        bool operator==(const DbNull_t&) const = default;
    };
    /// One cell: integers (read back as unsigned 64-bit), text, a row-id reference, NULL.
    using DbValue = std::variant<std::uint64_t, std::string, DbLastInsertedOnTransaction, DbNull_t>;
    /// Column values to write, ordered by column name.
    using DbValueMap = std::map<std::string, DbValue>;

    enum class DbType : std::int32_t { Integer = 0, Text = 1 };
    enum class ConstraintType : std::int32_t { PrimaryKey = 0, Unique = 1, ForeignKey = 2 };
    enum class DbLogicalExpresion : std::int32_t { And = 0, Or = 1 };

    struct ColumnDefinition {
        std::string name;
        DbType type;
        bool nullable = false;
    };

    struct ConstraintDefinition {
        /// Part of the constraint's name: "PK_"/"UK_" + table + "_" + name; a foreign key is named by it alone.
        std::string name;
        ConstraintType type = ConstraintType::PrimaryKey;
        /// Foreign keys only.
        std::string referencedTable;
        std::vector<std::string> columns;
        /// Foreign keys only.
        std::vector<std::string> referencedColumns;
    };

    struct TableDefinition {
        TableDefinition() = default;
        explicit TableDefinition(std::string tableName) : name(std::move(tableName)) {}
        std::string name;
        std::vector<ColumnDefinition> columns;
        std::vector<ConstraintDefinition> constraints;
    };

    /// One comparison of a column with a value.
    struct DbCondition {
        enum ConectorType : std::int32_t {
            Equal = 0,
            NotEqual = 1,
            Is = 2,
            Less = 3,
            Greater = 4,
            IsNot = 5,
            LessOrEqual = 6,
            GreaterOrEqual = 7,
            Like = 8,
            NotLike = 9
        };
        std::string column;
        ConectorType conector;
        DbValue value = std::uint64_t{0};
    };

    struct DbOrdering {
        std::string column;
        bool ascending = true;
    };

    /// Result of a query: the table's columns in table order and one list of cells per row.
    struct DbResponseTable {
        std::vector<ColumnDefinition> columns;
        std::vector<std::vector<DbValue>> rows;
    };

    /// One table operation of the multi-item calls; moved, not copied.
    struct TransactionItem {
        TransactionItem() = default;
        TransactionItem(std::string tableName, std::unique_ptr<DbValueMap> itemValues,
                        std::unique_ptr<DbCondition> itemCondition = nullptr)
            : table(std::move(tableName)), values(std::move(itemValues)), condition(std::move(itemCondition)) {}
        TransactionItem(TransactionItem&&) = default;
        TransactionItem& operator=(TransactionItem&&) = default;
        std::string table;
        std::unique_ptr<DbValueMap> values;
        std::unique_ptr<DbCondition> condition;
    };

    using Condition = std::optional<DbCondition>;
    using Ordering = std::optional<std::vector<DbOrdering>>;

    virtual ~IDataBase() = default;

    /// Creates the table unless it exists (an existing one is left untouched).
    virtual bool CreateTable(const TableDefinition& definition) = 0;
    /// Creates the view unless it exists.
    virtual bool CreateView(const std::string& name, const std::string& query) = 0;
    /// Deletes the rows that match, every row without a condition.
    virtual bool Delete(const std::string& table, const Condition& condition) = 0;
    /// Whole rows that match, in the given order, at most `limit` (0: no limit); null when none.
    virtual std::unique_ptr<DbResponseTable> Get(const std::string& table, const Condition& condition,
                                                 const Ordering& ordering, std::uint64_t limit) = 0;
    /// As Get, with the conditions joined by the logical operator.
    virtual std::unique_ptr<DbResponseTable> Get(const std::string& table, const std::vector<DbCondition>& conditions,
                                                 DbLogicalExpresion expression, const Ordering& ordering,
                                                 std::uint64_t limit) = 0;
    /// Without a condition inserts the row, replacing one that conflicts on a key; with one updates
    /// the matching rows. `rowId`, when given, receives the connection's last inserted row id.
    virtual bool Set(const std::string& table, const DbValueMap& values, const Condition& condition,
                     std::uint64_t* rowId) = 0;
    /// All items in one transaction, in order; an item equal to an existing row reuses its id.
    virtual bool Set(std::vector<TransactionItem>& items) = 0;
    /// Writes every item in one transaction; the row ids in item order, null on failure.
    virtual std::unique_ptr<std::vector<std::uint64_t>> InsertOnly(std::vector<TransactionItem>& items) = 0;
    /// All deletions in one transaction.
    virtual bool Delete(std::vector<TransactionItem>& items) = 0;
    /// The number of matching rows; 0 when the query cannot run.
    virtual std::uint64_t Count(const std::string& table, const Condition& condition, const Ordering& ordering,
                                std::uint64_t limit) = 0;
    /// True when a table of that name exists.
    virtual bool VerifyIfExistsTable(const std::string& name) = 0;
    /// Deletes every row of the table.
    virtual bool TruncateTable(const std::string& name) = 0;
};

}  // namespace Korvel::Common
