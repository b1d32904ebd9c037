#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Korvel::Common::V2 {

/// One column of a module table: its name, declared type and the rest of its definition.
struct SchemaColumn {
    std::string name{};
    std::string type{};
    std::string constraints{};  ///< "PRIMARY KEY AUTOINCREMENT", "REFERENCES X", "NULL" or empty
};

/// The id columns most module tables start with.
inline const SchemaColumn kAutoId{"id", "INTEGER", "PRIMARY KEY AUTOINCREMENT"};
inline const SchemaColumn kPlainId{"id", "INTEGER", "PRIMARY KEY"};

/// A module table as its creating statement declares it.
struct SchemaTable {
    std::string name{};
    std::vector<SchemaColumn> columns{};
    std::vector<std::string> tableConstraints{};  ///< "CONSTRAINT PK_X_id PRIMARY KEY ( id )", in order

    /// The CREATE TABLE IF NOT EXISTS statement of the table.
    std::string CreateStatement() const;
};

/// The fixed rows of a code table: one text column, the rows get the ids 1 to N in order.
struct SchemaSeed {
    std::string function{};  ///< named in the seed's log lines
    std::string column{};    ///< the text column the rows fill
    std::vector<std::string> values{};
    std::string errorMessage{};  ///< "%1%" is replaced by the exception's text
};

/// One table step of a schema, the lines it logs and the seed that follows it.
struct SchemaStep {
    std::string function{};  ///< named in the DBG line and the error message
    SchemaTable table{};
    std::string debugLine{};     ///< empty when the step logs none
    std::string successLine{};   ///< logged by the schema at INF
    std::string failureLine{};   ///< logged by the schema at ERR
    std::string errorMessage{};  ///< "%1%" is replaced by the exception's text
    std::optional<SchemaSeed> seed{};
    bool stopsSchemaOnFailure = true;
};

/// Creates the step's table in a unit of work of its own; false (logged) on a database error.
bool RunTableStep(const SchemaStep& step);

/// Inserts the seed rows that are missing, by their fixed ids; false (logged) on a database error.
bool RunSeedStep(const std::string& table, const SchemaSeed& seed);

/// Runs the steps in order, logging under `schemaFunction`; false at the first failed step that
/// stops the schema (the later tables are left for the next start).
bool RunSchema(const char* schemaFunction, const std::vector<SchemaStep>& steps);

}  // namespace Korvel::Common::V2
