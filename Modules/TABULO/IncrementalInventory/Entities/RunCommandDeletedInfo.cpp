#include "Modules/TABULO/IncrementalInventory/Entities/RunCommandDeletedInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kRunCommandDeletedInfoFields =
    std::make_tuple(F("name", nullptr, &RunCommandDeletedInfo::name, Coding::Default, Json),
                    F("command", nullptr, &RunCommandDeletedInfo::command, Coding::Default, Json),
                    F("path", nullptr, &RunCommandDeletedInfo::path, Coding::Default, Json));

}  // namespace

RunCommandDeletedInfo::RunCommandDeletedInfo(const RunCommandInfo& item)
    : name(item.name), command(item.command), path(item.path) {}

RunCommandDeletedInfo::operator json::JSON() const { return ObjectOf(*this, kRunCommandDeletedInfoFields); }

}  // namespace Korvel::Tabulo
