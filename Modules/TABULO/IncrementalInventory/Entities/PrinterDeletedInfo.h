#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Modules/TABULO/Entities/PrinterInfo.h"

#include <wx/string.h>

namespace Korvel::Tabulo {

/// A removed item of the "printer" section as the incremental document lists it.
class PrinterDeletedInfo : public Korvel::Common::ISerializerJson {
public:
    wxString name;
    wxString driverName;
    wxString manufacturer;

    /// Copies the naming fields of the removed item.
    explicit PrinterDeletedInfo(const PrinterInfo& item);

    /// {"driverName", "manufacturer", "name"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
