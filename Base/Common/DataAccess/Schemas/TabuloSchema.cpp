#include "Base/Common/DataAccess/Schemas/TabuloSchema.h"

#include "Base/Common/DataAccess/Schemas/SchemaStep.h"

namespace Korvel::Common::V2 {

namespace {

// A file-harvest table step: no DBG line and one error message for all of them.
SchemaStep FilrexStep(const char* function, SchemaTable table, const std::string& title,
                      std::optional<SchemaSeed> seed = std::nullopt) {
    return {.function = function,
            .table = std::move(table),
            .successLine = "Create FILREX " + title,
            .failureLine = "Unable to create FILREX " + title,
            .errorMessage = "Create table error: %1%",
            .seed = std::move(seed)};
}

// The harvested-file columns; the three dictionaries are those of `suffix` ("" or "_TEMP").
std::vector<SchemaColumn> InventoryColumns(const std::string& suffix, bool withFileVersion) {
    std::vector<SchemaColumn> columns{
        kAutoId,
        {"id_path", "INTEGER", "REFERENCES FILREX2_FILE_PATH" + suffix},
        {"id_extension", "INTEGER", "REFERENCES FILREX2_FILE_EXTENSION" + suffix},
        {"size", "INT8", ""},
        {"last_modification", "INT8", ""},
        {"file_name", "TEXT", ""},
        {"absolute_path", "TEXT", ""},
        {"product_name", "TEXT", ""},
        {"version", "TEXT", ""},
        {"is_executable", "INTEGER", ""},
        {"id_company_name", "INTEGER", "REFERENCES FILREX2_FILE_COMPANY" + suffix},
        {"file_description", "TEXT", ""},
        {"id_file_state", "INTEGER", "REFERENCES FILREX2_STATES_FILES"},
    };
    if (withFileVersion) columns.push_back({"file_version", "TEXT", ""});
    return columns;
}

SchemaTable TypeTable(const std::string& name) { return {name, {kAutoId, {"type", "TEXT", ""}}, {}}; }

}  // namespace

bool TabuloSchema::CreateTabuloTables() {
    static const std::vector<SchemaStep> steps{
        {.function = "createTabuloDataTable",
         .table = {"TABULO_DATA",
                   {{"id", "INTEGER", "NOT NULL"}, {"name", "TEXT", "NOT NULL"}, {"value", "TEXT", "NOT NULL"}},
                   {"CONSTRAINT PK_TABULO_DATA_id PRIMARY KEY ( id )",
                    "CONSTRAINT UK_TABULO_DATA_name UNIQUE ( name )"}},
         .successLine = "Create TABULO DATA",
         .failureLine = "Unable to create TABULO DATA Table",
         .errorMessage = "Create TABULO_DATA table error: %1%"},
        // No primary key: the writer supplies the id and rows may repeat.
        {.function = "CreateNetworkDrivesTable",
         .table = {"TABULO_NETWORK_DRIVES",
                   {{"id", "INTEGER", "NOT NULL"},
                    {"Unit", "TEXT", "NOT NULL"},
                    {"Path", "TEXT", "NOT NULL"},
                    {"Server", "TEXT", "NOT NULL"}},
                   {}},
         .debugLine = "Creating table TABULO_NETWORK_DRIVES",
         .successLine = "Create TABULO Network Drives table",
         .failureLine = "Unable to create Network Drives table",
         .errorMessage = "Error Create Network Drives Table: %1%"},
        {.function = "CreateRegisteredSoftwareTable",
         .table = {"TABULO_REGISTERED_SOFTWARE",
                   {{"id", "INTEGER", "NOT NULL CONSTRAINT PK_TABULO_REGISTERED_SOFTWARE_id PRIMARY KEY"},
                    {"is_patch", "INTEGER", "NOT NULL"},
                    {"name", "TEXT", "NOT NULL"},
                    {"uninstall_str", "TEXT", "NOT NULL"},
                    {"install_date", "TEXT", "NOT NULL"},
                    {"version", "TEXT", "NOT NULL"},
                    {"publisher", "TEXT", "NOT NULL"},
                    {"size", "INTEGER", "NOT NULL"},
                    {"product_id", "TEXT", "NOT NULL"},
                    {"source", "TEXT", "NOT NULL"},
                    {"location", "TEXT", "NOT NULL"}},
                   {}},
         .debugLine = "Creating table TABULO_REGISTERED_SOFTWARE",
         .successLine = "Create TABULO Registered Software table",
         .failureLine = "Unable to create Registered Software table",
         .errorMessage = "Error Create Registered Software table: %1%"},
        // The harvest writes these state ids into FILREX2_CURRENT_STATUS.
        FilrexStep("InitTableStatesHarversting", {"FILREX2_STATES_HARVERSTING", {kAutoId, {"state", "TEXT", ""}}, {}},
                   "States Harvesting table",
                   SchemaSeed{"FillTableStatesHarversting",
                              "state",
                              {"NONE", "DONE", "HARVERSTING", "SAVE_BUFFER", "GENERATING_JSON"},
                              "Fill table States Harversting error: %1%"}),
        FilrexStep("InitTableCurrentStatus",
                   {"FILREX2_CURRENT_STATUS",
                    {kAutoId,
                     {"id_state_harverting", "INTEGER", "REFERENCES FILREX2_STATES_HARVERSTING"},
                     {"date_begin", "DATETIME", ""},
                     {"date_modified", "DATETIME", ""},
                     {"date_end", "DATETIME", ""}},
                    {}},
                   "Current Status Table"),
        FilrexStep("InitTableFileExtension",
                   {"FILREX2_FILE_EXTENSION", {kPlainId, {"extension", "TEXT", "UNIQUE"}}, {}}, "File Extension Table"),
        FilrexStep("InitTableFilePath", {"FILREX2_FILE_PATH", {kPlainId, {"path", "TEXT", ""}}, {}}, "File Path Table"),
        FilrexStep("InitTableFileCompany", {"FILREX2_FILE_COMPANY", {kAutoId, {"company", "TEXT", ""}}, {}},
                   "File Company Table"),
        FilrexStep("InitTableFileExtensionTemp",
                   {"FILREX2_FILE_EXTENSION_TEMP", {kPlainId, {"extension", "TEXT", "UNIQUE"}}, {}},
                   "File Extension Temp Table"),
        FilrexStep("InitTableFilePathTemp", {"FILREX2_FILE_PATH_TEMP", {kPlainId, {"path", "TEXT", ""}}, {}},
                   "File Path Temp Table"),
        FilrexStep("InitTableFileCompanyTemp", {"FILREX2_FILE_COMPANY_TEMP", {kAutoId, {"company", "TEXT", ""}}, {}},
                   "File Company Temp Table"),
        FilrexStep("InitTableStatesFile", {"FILREX2_STATES_FILES", {kAutoId, {"state", "TEXT", ""}}, {}},
                   "States Files Table",
                   SchemaSeed{"FillTableStatesFile",
                              "state",
                              {"NEW", "MODIFIED", "DELETED", "EQUAL", "UNTRACKED"},
                              "Fill table States Files error: %1%"}),
        FilrexStep("InitTableLastInventory", {"FILREX2_LAST_INVENTORY", InventoryColumns("", true), {}},
                   "Last Inventory Table"),
        FilrexStep("InitTableLastInventoryTemp", {"FILREX2_LAST_INVENTORY_TEMP", InventoryColumns("_TEMP", true), {}},
                   "Last Inventory Temp Table"),
        FilrexStep("InitTableInProgressInventory", {"FILREX2_IN_PROGRESS_INVENTORY", InventoryColumns("", false), {}},
                   "In Progress Inventory Table"),
        // Created before the three type tables it refers to; SQLite resolves them when rows are written.
        {.function = "InitTableList",
         .table = {"FILREX2_LIST",
                   {kAutoId,
                    {"id_type", "INTEGER", "REFERENCES FILREX2_TYPE_LIST"},
                    {"id_type_file", "INTEGER", "REFERENCES FILREX2_TYPE_FILE_LIST"},
                    {"name", "TEXT", ""},
                    {"id_type_sys", "INTEGER", "REFERENCES FILREX2_TYPE_SYSTEM"}},
                   {}},
         .successLine = "Create FILREX List Table",
         .failureLine = "Unable FILREX List Table",
         .errorMessage = "Create table error: %1%"},
        FilrexStep("InitTableTypeList", TypeTable("FILREX2_TYPE_LIST"), "Type List Table",
                   SchemaSeed{"FillTableTypeList", "type", {"Black", "White"}, "Fill table Type List error: %1%"}),
        FilrexStep(
            "InitTableTypeFile", TypeTable("FILREX2_TYPE_FILE_LIST"), "Type File Table",
            SchemaSeed{
                "FillTableTypeFile", "type", {"File", "Folder", "Extension"}, "Fill table Type File error: %1%"}),
        FilrexStep(
            "InitTableTypeSystem", TypeTable("FILREX2_TYPE_SYSTEM"), "Type System Table",
            SchemaSeed{
                "FillTableTypeSystem", "type", {"Windows", "Linux", "MacOS"}, "Fill table Type System error: %1%"}),
    };
    return RunSchema(__func__, steps);
}

}  // namespace Korvel::Common::V2
