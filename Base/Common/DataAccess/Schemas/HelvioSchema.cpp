#include "Base/Common/DataAccess/Schemas/HelvioSchema.h"

#include "Base/Common/DataAccess/Schemas/SchemaStep.h"

namespace Korvel::Common::V2 {

namespace {

SchemaStep HelvioStep(const char* function, const std::string& table, std::vector<SchemaColumn> columns) {
    return {.function = function,
            .table = {table, std::move(columns), {}},
            .debugLine = "Creating table " + table,
            .successLine = "Create HELVIO " + table + " table",
            .failureLine = "Unable to create HELVIO " + table + " table",
            .errorMessage = "Error Create HELVIO " + table + " Table: %1%"};
}

}  // namespace

bool HelvioSchema::CreateHelvioTables() {
    static const std::vector<SchemaStep> steps{
        HelvioStep("CreateConfigurationGatewayTable", "HELVIO_CONFIGURATION_GATEWAY",
                   {{"id", "INTEGER", "PRIMARY KEY AUTOINCREMENT"},
                    {"name", "TEXT", "NOT NULL"},
                    {"ip", "TEXT", "NOT NULL"},
                    {"port", "INTEGER", "NOT NULL"},
                    {"is_ssl", "INTEGER", "NOT NULL"}}),
        HelvioStep("CreateGatewayExchangeSessionTable", "HELVIO_GATEWAY_EXCHANGE_SESSION",
                   {{"id", "INTEGER", "PRIMARY KEY AUTOINCREMENT"},
                    {"serviceid", "TEXT", "NOT NULL"},
                    {"agentid", "TEXT", "NOT NULL"},
                    {"position", "INTEGER", "NOT NULL"}}),
        HelvioStep("CreateHelvioDataTable", "HELVIO_DATA_TABLE",
                   {{"name", "TEXT", "PRIMARY KEY"}, {"value", "TEXT", "NULL"}}),
        // Settings of the remote-control workstation agent: one row, id 1.
        HelvioStep(
            "CreateKontrelDataTable", "KONTREL_DATA_TABLE",
            {{"id", "INTEGER", "PRIMARY KEY"}, {"isEnabledKontrel", "BOOLEAN", ""}, {"downloadUrl", "TEXT", "NULL"}}),
    };
    return RunSchema(__func__, steps);
}

}  // namespace Korvel::Common::V2
