#include "Base/Common/DataAccess/Schemas/MeterixSchema.h"

#include "Base/Common/DataAccess/Schemas/SchemaStep.h"

namespace Korvel::Common::V2 {

bool MeterixSchema::CreateMeterixTables() {
    static const std::vector<SchemaStep> steps{
        {.function = "CreateDataTable",
         .table = {"METERIX_DATA",
                   {{"id", "INTEGER", "PRIMARY KEY AUTOINCREMENT"}, {"name", "TEXT", ""}, {"value", "TEXT", ""}},
                   {}},
         .debugLine = "Creating table METERIX_DATA",
         .successLine = "Create METERIX Data table",
         .failureLine = "Unable to create METERIX Data table",
         .errorMessage = "Error Create METERIX Data Table: %1%"},
        {.function = "CreateProcessTable",
         .table = {"METERIX_PROCESS",
                   {{"proc_id", "INTEGER", "PRIMARY KEY AUTOINCREMENT"},
                    {"proc_name", "TEXT", ""},
                    {"proc_path", "TEXT", ""},
                    {"proc_manufacturer", "TEXT", ""},
                    {"proc_product_name", "TEXT", ""},
                    {"proc_product_version", "TEXT", ""}},
                   {}},
         .debugLine = "Creating table METERIX_PROCESS",
         .successLine = "Create METERIX process table",
         .failureLine = "Unable to create METERIX process table",
         .errorMessage = "Error Create METERIX Process Table: %1%"},
        {.function = "CreateUserTable",
         .table = {"METERIX_USER",
                   {{"user_id", "INTEGER", "PRIMARY KEY AUTOINCREMENT"}, {"user_name", "TEXT", ""}},
                   {}},
         .debugLine = "Creating table METERIX_USER",
         .successLine = "Create METERIX user table",
         .failureLine = "Unable to create METERIX user table",
         .errorMessage = "Error Create METERIX User Table: %1%"},
        // The user and process ids carry no REFERENCES.
        {.function = "CreateUsageTable",
         .table = {"METERIX_USAGE",
                   {{"usag_id", "INTEGER", "PRIMARY KEY AUTOINCREMENT"},
                    {"usag_user_id", "INTEGER", ""},
                    {"usag_process_id", "INTEGER", ""},
                    {"usag_title", "TEXT", ""},
                    {"durt_start", "INT8", ""},
                    {"durt_end", "INT8", ""},
                    {"idle_time", "INTEGER", ""}},
                   {}},
         .debugLine = "Creating table METERIX_USAGE",
         .successLine = "Create METERIX usage table",
         .failureLine = "Unable to create METERIX usage table",
         .errorMessage = "Error Create METERIX Usage Table: %1%"},
    };
    return RunSchema(__func__, steps);
}

}  // namespace Korvel::Common::V2
