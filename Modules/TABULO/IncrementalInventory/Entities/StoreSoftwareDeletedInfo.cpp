#include "Modules/TABULO/IncrementalInventory/Entities/StoreSoftwareDeletedInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"
#include "Base/Common/Util/WxStringFunctions.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kStoreSoftwareDeletedInfoFields =
    std::make_tuple(F("name", nullptr, &StoreSoftwareDeletedInfo::name, Coding::Default, Json),
                    F("version", nullptr, &StoreSoftwareDeletedInfo::version, Coding::Default, Json),
                    F("programId", nullptr, &StoreSoftwareDeletedInfo::programId, Coding::Default, Json));

}  // namespace

StoreSoftwareDeletedInfo::StoreSoftwareDeletedInfo(const StoreSoftwareInfo& item)
    : name(ToUtf8(item.name)), version(ToUtf8(item.version)), programId(ToUtf8(item.programId)) {}

StoreSoftwareDeletedInfo::operator json::JSON() const { return ObjectOf(*this, kStoreSoftwareDeletedInfoFields); }

}  // namespace Korvel::Tabulo
