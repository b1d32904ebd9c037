// Probe verbs of the module tables.
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/Schemas/GeneralSchema.h"
#include "Tests/Tools/ProbeVerbs.h"

#include <iostream>

namespace Korvel::Probe {

namespace {

using Korvel::Common::V2::DataBase;

// db-schemas FILE: opens the database file, creates every module table, closes it.
// Prints "created" (status 0) or "incomplete" (status 1).
int CreateSchemas(const Arguments& arguments) {
    if (arguments.size() != 1) return UsageError("db-schemas FILE");
    DataBase::OpenDataBase(arguments[0]);
    if (!DataBase::IsInitialized()) {
        std::cerr << "error: the database could not be opened\n";
        return 1;
    }
    const bool created = Korvel::Common::V2::DataBaseSchema::CreateTables();
    DataBase::Close();
    std::cout << (created ? "created" : "incomplete") << '\n';
    return created ? 0 : 1;
}

}  // namespace

void RegisterSchemaVerbs(VerbTable& verbs) { verbs["db-schemas"] = CreateSchemas; }

}  // namespace Korvel::Probe
