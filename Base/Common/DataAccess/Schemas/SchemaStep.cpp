#include "Base/Common/DataAccess/Schemas/SchemaStep.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Util/Logger.h"

#include <boost/format.hpp>

#include <exception>

namespace Korvel::Common::V2 {

namespace {

// Schema lines name the schema or per-table function they belong to, not this runner.
void LogAs(Logger::Level level, const std::string& function, const std::string& text) {
    Logger::Write(level, text, __FILE__, __LINE__, function.c_str());
}

std::string WithReason(const std::string& message, const std::exception& error) {
    return (boost::format(message) % error.what()).str();
}

}  // namespace

std::string SchemaTable::CreateStatement() const {
    std::string statement = "CREATE TABLE IF NOT EXISTS " + name + " (";
    bool first = true;
    const auto separate = [&] {
        if (!first) statement += ", ";
        first = false;
    };
    for (const auto& column : columns) {
        separate();
        statement += column.name + " " + column.type;
        if (!column.constraints.empty()) statement += " " + column.constraints;
    }
    for (const auto& constraint : tableConstraints) {
        separate();
        statement += constraint;
    }
    return statement + ")";
}

bool RunTableStep(const SchemaStep& step) {
    if (!step.debugLine.empty()) LogAs(Logger::DBG, step.function, step.debugLine);
    try {
        const std::string statement = step.table.CreateStatement();
        DataBase unit;
        unit.ExecuteSentence(statement, {});
        unit.Commit();
        return true;
    } catch (const std::exception& error) {
        LogAs(Logger::ERR, step.function, WithReason(step.errorMessage, error));
        return false;
    }
}

bool RunSeedStep(const std::string& table, const SchemaSeed& seed) {
    // Every row carries its id: the harvest and the power module refer to these ids, so a table
    // emptied by hand must get exactly the same ones back. Rows already there are left alone.
    try {
        std::string statement = "INSERT OR IGNORE INTO " + table + " (id, " + seed.column + ") VALUES ";
        std::vector<SentenceValue> values;
        for (std::size_t i = 0; i < seed.values.size(); ++i) {
            if (i > 0) statement += ", ";
            statement += "({" + std::to_string(2 * i + 1) + "}, {" + std::to_string(2 * i + 2) + "})";
            values.emplace_back(static_cast<std::int32_t>(i + 1));
            values.emplace_back(seed.values[i]);
        }
        DataBase unit;
        unit.ExecuteSentence(statement, values);
        unit.Commit();
        return true;
    } catch (const std::exception& error) {
        LogAs(Logger::ERR, seed.function, WithReason(seed.errorMessage, error));
        return false;
    }
}

bool RunSchema(const char* schemaFunction, const std::vector<SchemaStep>& steps) {
    for (const auto& step : steps) {
        if (!RunTableStep(step)) {
            LogAs(Logger::ERR, schemaFunction, step.failureLine);
            if (step.stopsSchemaOnFailure) return false;
            continue;
        }
        LogAs(Logger::INF, schemaFunction, step.successLine);
        if (step.seed) RunSeedStep(step.table.name, *step.seed);
    }
    return true;
}

}  // namespace Korvel::Common::V2
