#pragma once

#include "Base/Common/DataAccess/IDataBase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::CORE {

using Common::IDataBase;

/// A statement text with "?" placeholders and the values to bind, in placeholder order.
struct Sentence {
    std::string text;
    std::vector<IDataBase::DbValue> values;
};

/// True for names of the form [A-Za-z_][A-Za-z0-9_]*; the builders refuse every other identifier.
bool IsPlainIdentifier(const std::string& name);
/// True for a table (or view) name the builders accept; an empty name is logged with `emptyMessage`,
/// any other refused one as an invalid identifier.
bool CheckTableName(const std::string& name, const char* emptyMessage = "Error table must have a name");

/// CREATE TABLE IF NOT EXISTS for the definition; none for an empty name, a bad identifier or an
/// unknown constraint type.
std::optional<Sentence> GetTableCreationSentence(const IDataBase::TableDefinition& definition);
/// SELECT * with the condition, ordering and limit (0: none).
std::optional<Sentence> GetSelectSentence(const std::string& table, const IDataBase::Condition& condition,
                                          const IDataBase::Ordering& ordering, std::uint64_t limit);
/// SELECT * with the conditions joined by the logical operator; none for an empty list.
std::optional<Sentence> GetSelectSentence(const std::string& table,
                                          const std::vector<IDataBase::DbCondition>& conditions,
                                          IDataBase::DbLogicalExpresion expression, const IDataBase::Ordering& ordering,
                                          std::uint64_t limit);
/// SELECT rowid of the first row that matches the conditions; none for an empty list.
std::optional<Sentence> GetSelectRowIdSentence(const std::string& table,
                                               const std::vector<IDataBase::DbCondition>& conditions,
                                               IDataBase::DbLogicalExpresion expression);
/// SELECT COUNT(*) with the condition, ordering and limit.
std::optional<Sentence> GetSelectCountSentence(const std::string& table, const IDataBase::Condition& condition,
                                               const IDataBase::Ordering& ordering, std::uint64_t limit);
/// DELETE FROM with the condition (every row without one).
std::optional<Sentence> GetDeleteSentence(const std::string& table, const IDataBase::Condition& condition);
/// DELETE FROM without a condition.
std::optional<Sentence> GetTruncateSentence(const std::string& table);
/// UPDATE OR REPLACE with a condition, INSERT OR REPLACE without one.
std::optional<Sentence> GetInsertOrUpdateSentece(const std::string& table, const IDataBase::DbValueMap& values,
                                                 const IDataBase::Condition& condition);
/// INSERT OR REPLACE of one row.
std::optional<Sentence> GetInsertOrReplaceSentece(const std::string& table, const IDataBase::DbValueMap& values);

/// " WHERE column op ?" or " " without a condition; none for a bad column name.
std::optional<std::string> GetConditionSubSentence(const IDataBase::Condition& condition,
                                                   std::vector<IDataBase::DbValue>& values);
/// " WHERE  ( a op ? )  AND  ( b op ? ) "; none for an empty list or a bad column name.
std::optional<std::string> GetConditionSubSentence(const std::vector<IDataBase::DbCondition>& conditions,
                                                   IDataBase::DbLogicalExpresion expression,
                                                   std::vector<IDataBase::DbValue>& values);
/// " ORDER BY a ASC  , b DESC " or " ".
std::optional<std::string> GetOrderSubsentence(const IDataBase::Ordering& ordering);
/// " " followed by " LIMIT  n" when the limit is not 0.
std::string GetLimitSubsentence(std::uint64_t limit);
/// The column list of a CREATE TABLE.
std::optional<std::string> GetColumnListCreation(const std::vector<IDataBase::ColumnDefinition>& columns);
/// " a , b" for a constraint.
std::optional<std::string> GetColumnListConstraint(const std::vector<std::string>& columns);

std::optional<std::string> ToString(IDataBase::DbType type);
std::optional<std::string> ToString(IDataBase::DbCondition::ConectorType conector);
std::optional<std::string> ToString(IDataBase::DbLogicalExpresion expression);
/// The value position: "?" (the value joins `values`), or " NOT SUPPORTED " for a row-id reference.
std::string ToString(const IDataBase::DbValue& value, std::vector<IDataBase::DbValue>& values);

}  // namespace Korvel::CORE
