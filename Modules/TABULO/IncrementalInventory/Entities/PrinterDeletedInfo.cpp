#include "Modules/TABULO/IncrementalInventory/Entities/PrinterDeletedInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kPrinterDeletedInfoFields =
    std::make_tuple(F("name", nullptr, &PrinterDeletedInfo::name, Coding::Default, Json),
                    F("driverName", nullptr, &PrinterDeletedInfo::driverName, Coding::Default, Json),
                    F("manufacturer", nullptr, &PrinterDeletedInfo::manufacturer, Coding::Default, Json));

}  // namespace

PrinterDeletedInfo::PrinterDeletedInfo(const PrinterInfo& item)
    : name(item.name), driverName(item.driverName), manufacturer(item.manufacturer) {}

PrinterDeletedInfo::operator json::JSON() const { return ObjectOf(*this, kPrinterDeletedInfoFields); }

}  // namespace Korvel::Tabulo
