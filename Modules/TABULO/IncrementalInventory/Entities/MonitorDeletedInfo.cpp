#include "Modules/TABULO/IncrementalInventory/Entities/MonitorDeletedInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kMonitorDeletedInfoFields =
    std::make_tuple(F("model", nullptr, &MonitorDeletedInfo::model, Coding::Default, Json),
                    F("manufacturer", nullptr, &MonitorDeletedInfo::manufacturer, Coding::Default, Json),
                    F("name", nullptr, &MonitorDeletedInfo::name, Coding::Default, Json),
                    F("serial", nullptr, &MonitorDeletedInfo::serial, Coding::Default, Json));

}  // namespace

MonitorDeletedInfo::MonitorDeletedInfo(const MonitorInfo& item)
    : model(item.model), manufacturer(item.manufacturer), name(item.name), serial(item.serial) {}

MonitorDeletedInfo::operator json::JSON() const { return ObjectOf(*this, kMonitorDeletedInfoFields); }

}  // namespace Korvel::Tabulo
