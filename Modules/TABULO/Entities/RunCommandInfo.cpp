#include "Modules/TABULO/Entities/RunCommandInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kRunCommandInfoFields =
    std::make_tuple(F("name", nullptr, &RunCommandInfo::name), F("command", nullptr, &RunCommandInfo::command),
                    F("type", nullptr, &RunCommandInfo::type), F("path", nullptr, &RunCommandInfo::path));

}  // namespace

RunCommandInfo::RunCommandInfo(const pt::ptree& tree) { ReadFields(tree, *this, kRunCommandInfoFields); }

RunCommandInfo::operator json::JSON() const { return ObjectOf(*this, kRunCommandInfoFields); }

bool RunCommandInfo::operator==(const RunCommandInfo& other) const {
    return SameFields(*this, other, kRunCommandInfoFields);
}

}  // namespace Korvel::Tabulo
