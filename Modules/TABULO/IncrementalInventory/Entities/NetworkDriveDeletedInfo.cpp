#include "Modules/TABULO/IncrementalInventory/Entities/NetworkDriveDeletedInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kNetworkDriveDeletedInfoFields =
    std::make_tuple(F("unit", nullptr, &NetworkDriveDeletedInfo::unit, Coding::Default, Json),
                    F("path", nullptr, &NetworkDriveDeletedInfo::path, Coding::Default, Json));

}  // namespace

NetworkDriveDeletedInfo::NetworkDriveDeletedInfo(const NetworkDriveInfo& item) : unit(item.unit), path(item.path) {}

NetworkDriveDeletedInfo::operator json::JSON() const { return ObjectOf(*this, kNetworkDriveDeletedInfoFields); }

}  // namespace Korvel::Tabulo
