#include "Base/Common/IdentificationSystem/FirstInventory/SmbPortConnectorInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Common {

namespace {

using namespace InventoryFields;
using Port = SmbPortConnectorInfo;

const auto kSmbPortConnectorInfoFields =
    std::make_tuple(F("erd", nullptr, &Port::erd), F("name", nullptr, &Port::name), F("type", nullptr, &Port::type));

}  // namespace

SmbPortConnectorInfo::SmbPortConnectorInfo(const pt::ptree& tree) {
    ReadFields(tree, *this, kSmbPortConnectorInfoFields);
}

SmbPortConnectorInfo::operator json::JSON() const { return ObjectOf(*this, kSmbPortConnectorInfoFields); }

bool SmbPortConnectorInfo::operator==(const SmbPortConnectorInfo& other) const {
    return SameFields(*this, other, kSmbPortConnectorInfoFields);
}

}  // namespace Korvel::Common
