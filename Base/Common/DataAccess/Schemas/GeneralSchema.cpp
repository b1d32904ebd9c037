#include "Base/Common/DataAccess/Schemas/GeneralSchema.h"

#include "Base/Common/DataAccess/Schemas/HelvioSchema.h"
#include "Base/Common/DataAccess/Schemas/MeterixSchema.h"
#include "Base/Common/DataAccess/Schemas/PatchroSchema.h"
#include "Base/Common/DataAccess/Schemas/ServerDataSchema.h"
#include "Base/Common/DataAccess/Schemas/TabuloSchema.h"
#include "Base/Common/DataAccess/Schemas/VoltaroSchema.h"
#include "Base/Common/Util/Logger.h"

namespace Korvel::Common::V2 {

bool DataBaseSchema::CreateTables() {
    struct Schema {
        bool (*create)();
        const char* successLine;
        const char* failureLine;
    };
    static constexpr Schema schemas[]{
        {TabuloSchema::CreateTabuloTables, "Create TABULO Tables", "Unable to create TABULO Table"},
        {PatchroSchema::CreatePatchroTables, "Create PATCHRO Tables", "Unable to create PATCHRO Table"},
        {MeterixSchema::CreateMeterixTables, "Create METERIX Tables", "Unable to create METERIX Table"},
        {VoltaroSchema::CreateVoltaroTables, "Create VOLTARO Tables", "Unable to create VOLTARO Table"},
        {HelvioSchema::CreateHelvioTables, "Create HELVIO Tables", "Unable to create HELVIO Table"},
        {ServerDataSchema::CreateServerDataTables, "Create SERVER DATA Tables", "Unable to create SERVER DATA Table"},
    };
    for (const auto& schema : schemas) {
        if (!schema.create()) {
            KLOG_ERR(schema.failureLine);
            return false;
        }
        KLOG_INF(schema.successLine);
    }
    return true;
}

}  // namespace Korvel::Common::V2
