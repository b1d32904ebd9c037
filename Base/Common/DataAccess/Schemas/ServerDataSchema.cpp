#include "Base/Common/DataAccess/Schemas/ServerDataSchema.h"

#include "Base/Common/DataAccess/Schemas/SchemaStep.h"

namespace Korvel::Common::V2 {

bool ServerDataSchema::CreateServerDataTables() {
    static const std::vector<SchemaStep> steps{
        {.function = "createServerDataTable",
         .table = {"SERVER_DATA",
                   {{"original_node", "TEXT", "NOT NULL"},
                    {"communication_node", "TEXT", "NULL"},
                    {"tenant", "TEXT", "NULL"}},
                   {"CONSTRAINT PK_SERVER_DATA_original_node PRIMARY KEY ( original_node )"}},
         .successLine = "Create SERVER DATA",
         .failureLine = "Unable to create SERVER DATA Table",
         .errorMessage = "Create Server_Data table error: %1%"},
    };
    return RunSchema(__func__, steps);
}

}  // namespace Korvel::Common::V2
