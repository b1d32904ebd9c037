#include "Base/Common/IdentificationSystem/FirstInventory/SmbPortConnectorInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Common {

namespace {

using namespace InventoryFields;
using Port = SmbPortConnectorInfo;

const auto kFields =
    std::make_tuple(F("erd", nullptr, &Port::erd), F("name", nullptr, &Port::name), F("type", nullptr, &Port::type));

}  // namespace

SmbPortConnectorInfo::SmbPortConnectorInfo(const pt::ptree& tree) { ReadFields(tree, *this, kFields); }

SmbPortConnectorInfo::operator json::JSON() const { return ObjectOf(*this, kFields); }

bool SmbPortConnectorInfo::operator==(const SmbPortConnectorInfo& other) const {
    return SameFields(*this, other, kFields);
}

}  // namespace Korvel::Common
