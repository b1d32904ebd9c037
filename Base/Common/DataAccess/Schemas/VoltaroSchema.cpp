#include "Base/Common/DataAccess/Schemas/VoltaroSchema.h"

#include "Base/Common/DataAccess/Schemas/SchemaStep.h"

namespace Korvel::Common::V2 {

namespace {

const SchemaColumn kAutoId{"id", "INTEGER", "PRIMARY KEY AUTOINCREMENT"};

}  // namespace

// The log texts keep their historical spelling ("Fordibben", "Plantable", doubled blanks).
bool VoltaroSchema::CreateVoltaroTables() {
    static const std::vector<SchemaStep> steps{
        {.function = "createVoltaroDataTable",
         .table = {"VOLTARO_DATA", {kAutoId, {"name", "TEXT", ""}, {"value", "INT8", ""}}, {}},
         .successLine = "Create VOLTARO DATA",
         .failureLine = "Unable to create VOLTARO DATA Table",
         .errorMessage = "Create VOLTRAO_DATA table error: %1%"},
        {.function = "CreateTypePowerPolicyTable",
         .table = {"VOLTARO_TYPE_POWER_POLICY", {kAutoId, {"type", "TEXT", ""}}, {}},
         .successLine = "Create VOLTAROM Type Power Policy table",
         .failureLine = "Unable to create VOLTAROM Type Power Policy  table",
         .errorMessage = "Create Power Policy Type table error: %1%",
         .seed = SchemaSeed{"FillTablePolicyTypeFile",
                            "type",
                            {"UnknownAction", "TurnOffDisplay", "SuspendHD", "SuspendAfter", "HibernateAfter",
                             "Shutdown", "Suspend", "Hibernate", "Restart", "WakeOnLan"},
                            "Fill table type power policy error %1%"}},
        {.function = "CreateTrackForbiddenProgramsTable",
         .table = {"VOLTARO_TRACK_FORBIDDEN_PROGRAMS",
                   {kAutoId, {"forbidden_programs", "TEXT", ""}, {"number_try", "INTEGER", ""}},
                   {}},
         .successLine = "Create VOLTARO Track Fordibben Programs table",
         .failureLine = "Unable to create VOLTARO Track Fordibben Programs table",
         .errorMessage = "Create  TrackForbiddenPrograms table error: %1%"},
        {.function = "CreateForbiddenProgramsTable",
         .table = {"VOLTARO_FORBIDDEN_PROGRAMS", {kAutoId, {"name", "TEXT", ""}, {"message", "TEXT", ""}}, {}},
         .debugLine = "Creating table VOLTARO_FORBIDDEN_PROGRAMS",
         .successLine = "Create VOLTARO Fordibben Programs table",
         .failureLine = "Unable to create VOLTARO Fordibben Programs table",
         .errorMessage = "Error Create forbidden programs table: %1%"},
        // Refers to VOLTARO_POWER_POLICY, created later; SQLite resolves it when rows are written.
        {.function = "CreateSchedulePlanTable",
         .table = {"VOLTARO_SCHEDULE_PLAN",
                   {kAutoId,
                    {"day", "INTEGER", ""},
                    {"hour", "INTEGER", ""},
                    {"id_power_policy", "INTEGER", "REFERENCES VOLTARO_POWER_POLICY"}},
                   {}},
         .successLine = "Create VOLTARO Schedule Plan Table",
         .failureLine = "Unable to create VOLTARO Schedule Plan Table",
         .errorMessage = "Create SchedulePlan table error: %1%"},
        {.function = "CreatePowerStatusTable",
         .table = {"VOLTARO_POWER_STATUS",
                   {kAutoId, {"status", "INTEGER", "REFERENCES VOLTARO_STATUS"}, {"date", "INTEGER", ""}},
                   {}},
         .successLine = "Create VOLTARO Power Status Table",
         .failureLine = "Unable to create VOLTARO Power Status Table",
         .errorMessage = "Create Power Status table error: %1%"},
        {.function = "CreateBehaviorPowerPolicyTable",
         .table = {"VOLTARO_BEHAVIOR_POWER_POLICY", {kAutoId, {"type", "TEXT", ""}}, {}},
         .successLine = "Create VOLTARO Behavior Power Policy Table",
         .failureLine = "Unable to create VOLTARO Behavior Power Policy Table",
         .errorMessage = "Create Power Policy table error: %1%",
         .seed = SchemaSeed{"FillTableBehaviorTypeFile",
                            "type",
                            {"UnknownAction", "ByInactivity", "ByExecution"},
                            "Fill table type BEHAVIOR policy error: %1%"}},
        // id_plan and id_power carry no REFERENCES.
        {.function = "CreatePowerPolicyTable",
         .table = {"VOLTARO_POWER_POLICY",
                   {kAutoId,
                    {"id_plan", "INTEGER", ""},
                    {"id_power", "INTEGER", ""},
                    {"name", "TEXT", ""},
                    {"description", "TEXT", ""}},
                   {}},
         .debugLine = "Creating table VOLTARO_POWER_POLICY",
         .successLine = "Create VOLTARO Power Policy Table",
         .failureLine = "Unable to create VOLTARO Power Policy Table",
         .errorMessage = "Error Create power policy Table: %1%"},
        {.function = "CreateTrackUSBTable",
         .table =
             {"VOLTARO_TRACK_USB",
              {kAutoId, {"id_power_policy", "INTEGER", ""}, {"date", "INTEGER", ""}, {"number_try", "INTEGER", ""}},
              {}},
         .successLine = "Create VOLTARO Track USB Table",
         .failureLine = "Unable to create VOLTARO Track USB Table",
         .errorMessage = "Create Track usb table error: %1%"},
        {.function = "CreateStatusTable",
         .table = {"VOLTARO_STATUS", {kAutoId, {"status", "TEXT", ""}}, {}},
         .successLine = "Create VOLTARO Status Table",
         .failureLine = "Unable to create VOLTARO Status Table",
         .errorMessage = "Create Status table error: %1%",
         .seed =
             SchemaSeed{"FillStatusFile", "status", {"Unknown", "On", "Off", "Sleep"}, "Fill table status error: %1%"}},
        {.function = "CreatePowerPlanTable",
         .table = {"VOLTARO_POWER_PLAN",
                   {kAutoId,
                    {"type", "INTEGER", "REFERENCES VOLTARO_TYPE_POWER_POLICY"},
                    {"message", "TEXT", ""},
                    {"duration", "INTEGER", ""},
                    {"behavior", "INTEGER", "REFERENCES VOLTARO_BEHAVIOR_POWER_POLICY"},
                    {"id_plan_policy", "INTEGER", "REFERENCES VOLTARO_POWER_POLICY"}},
                   {}},
         .successLine = "Create VOLTARO Power Plan Table",
         .failureLine = "Unable to create VOLTARO Power Plan Table",
         .errorMessage = "Create Power Plantable error: %1%"},
    };
    return RunSchema(__func__, steps);
}

}  // namespace Korvel::Common::V2
