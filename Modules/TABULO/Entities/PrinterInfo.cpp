#include "Modules/TABULO/Entities/PrinterInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;

const auto kPrinterInfoFields =
    std::make_tuple(F("name", nullptr, &PrinterInfo::name), F("description", nullptr, &PrinterInfo::description),
                    F("port", nullptr, &PrinterInfo::port), F("driverName", nullptr, &PrinterInfo::driverName),
                    F("manufacturer", nullptr, &PrinterInfo::manufacturer));

}  // namespace

PrinterInfo::PrinterInfo(const pt::ptree& tree) { ReadFields(tree, *this, kPrinterInfoFields); }

PrinterInfo::operator json::JSON() const { return ObjectOf(*this, kPrinterInfoFields); }

bool PrinterInfo::operator==(const PrinterInfo& other) const { return SameFields(*this, other, kPrinterInfoFields); }

}  // namespace Korvel::Tabulo
