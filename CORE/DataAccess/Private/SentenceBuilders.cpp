#include "CORE/DataAccess/Private/SentenceBuilders.h"

#include "Base/Common/Util/Logger.h"

namespace Korvel::CORE {

namespace {

using DbValue = IDataBase::DbValue;

bool CheckIdentifier(const std::string& name) {
    if (IsPlainIdentifier(name)) return true;
    KLOG_ERR("Invalid identifier in sentence: " + name);
    return false;
}

}  // namespace

bool CheckTableName(const std::string& name, const char* emptyMessage) {
    if (name.empty()) {
        KLOG_ERR(emptyMessage);
        return false;
    }
    return CheckIdentifier(name);
}

bool IsPlainIdentifier(const std::string& name) {
    if (name.empty()) return false;
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!letter(name[0])) return false;
    for (const char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

std::optional<std::string> ToString(IDataBase::DbType type) {
    switch (type) {
        case IDataBase::DbType::Integer:
            return " INTEGER ";
        case IDataBase::DbType::Text:
            return " TEXT ";
    }
    KLOG_ERR("Unknown column type " + std::to_string(static_cast<int>(type)));
    return std::nullopt;
}

std::optional<std::string> ToString(IDataBase::DbCondition::ConectorType conector) {
    static const char* const words[] = {" = ",      " <> ", " IS ", " < ",    " > ",
                                        " IS NOT ", " <= ", " >= ", " LIKE ", " NOT LIKE "};
    const auto index = static_cast<int>(conector);
    if (index >= 0 && index < 10) return words[index];
    KLOG_ERR("Unknown condition connector " + std::to_string(index));
    return std::nullopt;
}

std::optional<std::string> ToString(IDataBase::DbLogicalExpresion expression) {
    switch (expression) {
        case IDataBase::DbLogicalExpresion::And:
            return " AND ";
        case IDataBase::DbLogicalExpresion::Or:
            return " OR ";
    }
    KLOG_ERR("Unknown logical expression " + std::to_string(static_cast<int>(expression)));
    return std::nullopt;
}

std::string ToString(const DbValue& value, std::vector<DbValue>& values) {
    if (std::holds_alternative<IDataBase::DbLastInsertedOnTransaction>(value)) {
        KLOG_ERR("NOT SUPPORTED CAST FROM DBCELLVALUE");
        return " NOT SUPPORTED ";
    }
    values.push_back(value);
    return "?";
}

std::optional<std::string> GetConditionSubSentence(const IDataBase::Condition& condition,
                                                   std::vector<DbValue>& values) {
    if (!condition) return " ";
    if (!CheckIdentifier(condition->column)) return std::nullopt;
    const auto conector = ToString(condition->conector);
    if (!conector) return std::nullopt;
    return " WHERE " + condition->column + *conector + ToString(condition->value, values);
}

std::optional<std::string> GetConditionSubSentence(const std::vector<IDataBase::DbCondition>& conditions,
                                                   IDataBase::DbLogicalExpresion expression,
                                                   std::vector<DbValue>& values) {
    // A list without conditions would select every row: refused.
    if (conditions.empty()) {
        KLOG_ERR("Condition list without conditions");
        return std::nullopt;
    }
    const auto logical = ToString(expression);
    if (!logical) return std::nullopt;
    std::string clause = " WHERE ";
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        const auto& condition = conditions[i];
        if (!CheckIdentifier(condition.column)) return std::nullopt;
        const auto conector = ToString(condition.conector);
        if (!conector) return std::nullopt;
        if (i > 0) clause += *logical;
        clause += " ( " + condition.column + *conector + ToString(condition.value, values) + " ) ";
    }
    return clause;
}

std::optional<std::string> GetOrderSubsentence(const IDataBase::Ordering& ordering) {
    if (!ordering || ordering->empty()) return " ";
    std::string clause = " ORDER BY ";
    for (std::size_t i = 0; i < ordering->size(); ++i) {
        const auto& entry = (*ordering)[i];
        if (!CheckIdentifier(entry.column)) return std::nullopt;
        if (i > 0) clause += " , ";
        clause += entry.column + (entry.ascending ? " ASC " : " DESC ");
    }
    return clause;
}

std::string GetLimitSubsentence(std::uint64_t limit) {
    return limit == 0 ? std::string(" ") : "  LIMIT  " + std::to_string(limit);
}

std::optional<std::string> GetColumnListCreation(const std::vector<IDataBase::ColumnDefinition>& columns) {
    std::string list;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto& column = columns[i];
        if (!CheckIdentifier(column.name)) return std::nullopt;
        const auto type = ToString(column.type);
        if (!type) return std::nullopt;
        if (i > 0) list += " , ";
        list += " " + column.name + *type + (column.nullable ? " " : " NOT NULL ");
    }
    return list;
}

std::optional<std::string> GetColumnListConstraint(const std::vector<std::string>& columns) {
    std::string list;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!CheckIdentifier(columns[i])) return std::nullopt;
        if (i > 0) list += " , ";
        list += " " + columns[i];
    }
    return list;
}

std::optional<Sentence> GetTableCreationSentence(const IDataBase::TableDefinition& definition) {
    const std::string& table = definition.name;
    if (!CheckTableName(table)) return std::nullopt;
    const auto columns = GetColumnListCreation(definition.columns);
    if (!columns) return std::nullopt;
    std::string text = "CREATE TABLE IF NOT EXISTS " + table + " ( " + *columns;
    for (const auto& constraint : definition.constraints) {
        const auto names = GetColumnListConstraint(constraint.columns);
        if (!names || !CheckIdentifier(constraint.name)) return std::nullopt;
        text += " , ";
        switch (constraint.type) {
            case IDataBase::ConstraintType::PrimaryKey:
                text += " CONSTRAINT PK_" + table + "_" + constraint.name + " PRIMARY KEY (" + *names + " ) ";
                break;
            case IDataBase::ConstraintType::Unique:
                text += " CONSTRAINT UK_" + table + "_" + constraint.name + " UNIQUE (" + *names + " ) ";
                break;
            case IDataBase::ConstraintType::ForeignKey: {
                const auto referenced = GetColumnListConstraint(constraint.referencedColumns);
                if (!referenced || !CheckIdentifier(constraint.referencedTable)) return std::nullopt;
                text += " CONSTRAINT " + constraint.name + " FOREIGN KEY (" + *names + ") REFERENCES " +
                        constraint.referencedTable + "(" + *referenced + ") ";
                break;
            }
            default:
                KLOG_ERR("Error in constrain for " + table + " table");
                return std::nullopt;
        }
    }
    text += " ); ";
    return Sentence{std::move(text), {}};
}

namespace {

// A statement over the rows of a table: "<head><table><where><order><tail> ; ". `where` builds the
// WHERE clause and adds its values to the statement; without an ordering there is no ORDER BY part.
// None when the table name, the condition or the ordering is refused.
template <typename Where>
std::optional<Sentence> RowsSentence(const char* head, const std::string& table, Where where,
                                     const IDataBase::Ordering* ordering, const std::string& tail) {
    if (!CheckTableName(table)) return std::nullopt;
    Sentence sentence;
    const auto whereClause = where(sentence.values);
    const auto orderClause = ordering != nullptr ? GetOrderSubsentence(*ordering) : std::optional<std::string>("");
    if (!whereClause || !orderClause) return std::nullopt;
    sentence.text = head + table + *whereClause + *orderClause + tail + " ; ";
    return sentence;
}

auto Where(const IDataBase::Condition& condition) {
    return [&condition](std::vector<DbValue>& values) { return GetConditionSubSentence(condition, values); };
}

auto Where(const std::vector<IDataBase::DbCondition>& conditions, IDataBase::DbLogicalExpresion expression) {
    return [&conditions, expression](std::vector<DbValue>& values) {
        return GetConditionSubSentence(conditions, expression, values);
    };
}

}  // namespace

std::optional<Sentence> GetSelectSentence(const std::string& table, const IDataBase::Condition& condition,
                                          const IDataBase::Ordering& ordering, std::uint64_t limit) {
    return RowsSentence("SELECT * FROM ", table, Where(condition), &ordering, GetLimitSubsentence(limit));
}

std::optional<Sentence> GetSelectSentence(const std::string& table,
                                          const std::vector<IDataBase::DbCondition>& conditions,
                                          IDataBase::DbLogicalExpresion expression, const IDataBase::Ordering& ordering,
                                          std::uint64_t limit) {
    return RowsSentence("SELECT * FROM ", table, Where(conditions, expression), &ordering, GetLimitSubsentence(limit));
}

std::optional<Sentence> GetSelectRowIdSentence(const std::string& table,
                                               const std::vector<IDataBase::DbCondition>& conditions,
                                               IDataBase::DbLogicalExpresion expression) {
    return RowsSentence("SELECT rowid FROM ", table, Where(conditions, expression), nullptr,
                        " " + GetLimitSubsentence(1));
}

std::optional<Sentence> GetSelectCountSentence(const std::string& table, const IDataBase::Condition& condition,
                                               const IDataBase::Ordering& ordering, std::uint64_t limit) {
    return RowsSentence("SELECT COUNT(*) FROM ", table, Where(condition), &ordering, GetLimitSubsentence(limit));
}

std::optional<Sentence> GetDeleteSentence(const std::string& table, const IDataBase::Condition& condition) {
    return RowsSentence("DELETE FROM ", table, Where(condition), nullptr, "");
}

std::optional<Sentence> GetTruncateSentence(const std::string& table) {
    if (!CheckTableName(table, "Table name can't be empty")) return std::nullopt;
    return Sentence{"DELETE FROM " + table + " ; ", {}};
}

std::optional<Sentence> GetInsertOrUpdateSentece(const std::string& table, const IDataBase::DbValueMap& values,
                                                 const IDataBase::Condition& condition) {
    if (!CheckTableName(table)) return std::nullopt;
    if (!condition) return GetInsertOrReplaceSentece(table, values);
    Sentence sentence;
    std::string text = " UPDATE OR REPLACE " + table + " SET ";
    bool first = true;
    for (const auto& [column, value] : values) {
        if (!CheckIdentifier(column)) return std::nullopt;
        if (!first) text += " , ";
        first = false;
        text += column + " = " + ToString(value, sentence.values);
    }
    const auto where = GetConditionSubSentence(condition, sentence.values);
    if (!where) return std::nullopt;
    sentence.text = text + *where + " ; ";
    return sentence;
}

std::optional<Sentence> GetInsertOrReplaceSentece(const std::string& table, const IDataBase::DbValueMap& values) {
    if (!CheckTableName(table)) return std::nullopt;
    Sentence sentence;
    std::string columns;
    std::string positions;
    bool first = true;
    for (const auto& [column, value] : values) {
        if (!CheckIdentifier(column)) return std::nullopt;
        if (!first) {
            columns += " , ";
            positions += " , ";
        }
        first = false;
        columns += column;
        positions += ToString(value, sentence.values);
    }
    sentence.text = " INSERT OR REPLACE INTO " + table + " (" + columns + " ) VALUES ( " + positions + " ) " + " ; ";
    return sentence;
}

}  // namespace Korvel::CORE
