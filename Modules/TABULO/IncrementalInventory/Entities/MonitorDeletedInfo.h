#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Modules/TABULO/Entities/MonitorInfo.h"

#include <wx/string.h>

namespace Korvel::Tabulo {

/// A removed item of the "displays" section as the incremental document lists it.
class MonitorDeletedInfo : public Korvel::Common::ISerializerJson {
public:
    wxString model;
    wxString manufacturer;
    wxString name;
    wxString serial;

    /// Copies the naming fields of the removed item.
    explicit MonitorDeletedInfo(const MonitorInfo& item);

    /// {"manufacturer", "model", "name", "serial"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
