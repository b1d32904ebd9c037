#include "Base/Common/DataAccess/Schemas/PatchroSchema.h"

#include "Base/Common/DataAccess/Schemas/SchemaStep.h"

namespace Korvel::Common::V2 {

bool PatchroSchema::CreatePatchroTables() {
    static const std::vector<SchemaStep> steps{
        {.function = "CreatePatchroDataTable",
         .table = {"PATCHRO_DATA", {{"name", "TEXT", "PRIMARY KEY"}, {"value", "TEXT", ""}}, {}},
         .successLine = "Create PATCHRO DATA",
         .failureLine = "Unable to create PATCHRO DATA Table",
         .errorMessage = "Create PATCHRO_DATA table error: %1%",
         // The schema's result is that of the catalogue table alone.
         .stopsSchemaOnFailure = false},
        {.function = "CreatePatchroCatalogInfoTable",
         .table = {"PATCHRO_CATALOG_INFORMATION",
                   {{"id", "INTEGER", "NOT NULL PRIMARY KEY AUTOINCREMENT"},
                    {"name", "TEXT", "NOT NULL UNIQUE"},
                    {"value", "TEXT", ""}},
                   {}},
         .successLine = "Create PATCHRO CATALOG INFORMATION Table",
         .failureLine = "Unable to create PATCHRO_CATALOGO_INFORMATION Table",
         .errorMessage = "Create PATCHRO_CATALOG_INFORMATION table error: %1%"},
    };
    return RunSchema(__func__, steps);
}

}  // namespace Korvel::Common::V2
