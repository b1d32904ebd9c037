#include "Modules/TABULO/IncrementalInventory/Entities/ProcessorDeletedInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kProcessorDeletedInfoFields =
    std::make_tuple(F("index", nullptr, &ProcessorDeletedInfo::index, Coding::Default, Json),
                    F("manufacturer", nullptr, &ProcessorDeletedInfo::manufacturer, Coding::Default, Json),
                    F("model", nullptr, &ProcessorDeletedInfo::model, Coding::Default, Json));

}  // namespace

ProcessorDeletedInfo::ProcessorDeletedInfo(const Korvel::Common::ProcessorInfo& item)
    : index(item.index), manufacturer(item.manufacturer), model(item.model) {}

ProcessorDeletedInfo::operator json::JSON() const { return ObjectOf(*this, kProcessorDeletedInfoFields); }

}  // namespace Korvel::Tabulo
