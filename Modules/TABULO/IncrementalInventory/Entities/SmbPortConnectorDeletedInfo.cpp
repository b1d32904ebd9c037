#include "Modules/TABULO/IncrementalInventory/Entities/SmbPortConnectorDeletedInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kSmbPortConnectorDeletedInfoFields =
    std::make_tuple(F("erd", nullptr, &SmbPortConnectorDeletedInfo::erd, Coding::Default, Json),
                    F("name", nullptr, &SmbPortConnectorDeletedInfo::name, Coding::Default, Json),
                    F("type", nullptr, &SmbPortConnectorDeletedInfo::type, Coding::Default, Json));

}  // namespace

SmbPortConnectorDeletedInfo::SmbPortConnectorDeletedInfo(const Korvel::Common::SmbPortConnectorInfo& item)
    : erd(item.erd), name(item.name), type(item.type) {}

SmbPortConnectorDeletedInfo::operator json::JSON() const { return ObjectOf(*this, kSmbPortConnectorDeletedInfoFields); }

}  // namespace Korvel::Tabulo
