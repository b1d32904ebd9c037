#include "Modules/TABULO/IncrementalInventory/Entities/NetworkAdapterDeletedInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kNetworkAdapterDeletedInfoFields =
    std::make_tuple(F("name", nullptr, &NetworkAdapterDeletedInfo::name, Coding::Default, Json),
                    F("manufacturer", nullptr, &NetworkAdapterDeletedInfo::manufacturer, Coding::Default, Json),
                    F("type", nullptr, &NetworkAdapterDeletedInfo::type, Coding::Default, Json));

}  // namespace

NetworkAdapterDeletedInfo::NetworkAdapterDeletedInfo(const Korvel::Common::NetworkAdapterInfo& item)
    : name(item.name), manufacturer(item.manufacturer), type(item.type) {}

NetworkAdapterDeletedInfo::operator json::JSON() const { return ObjectOf(*this, kNetworkAdapterDeletedInfoFields); }

}  // namespace Korvel::Tabulo
