#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Modules/TABULO/Entities/HardwareInfo.h"

#include <wx/string.h>

namespace Korvel::Tabulo {

/// A removed item of the "drivers" section as the incremental document lists it.
class HardwareDeletedInfo : public Korvel::Common::ISerializerJson {
public:
    wxString pnpDeviceId;
    wxString type;
    wxString name;
    wxString manufacturer;

    /// Copies the naming fields of the removed item.
    explicit HardwareDeletedInfo(const HardwareInfo& item);

    /// {"manufacturer", "name", "pnpDeviceId", "type"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
