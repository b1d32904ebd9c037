#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Modules/TABULO/Entities/KeyboardInfo.h"

#include <wx/string.h>

namespace Korvel::Tabulo {

/// A removed item of the "keyboard" section as the incremental document lists it.
class KeyboardDeletedInfo : public Korvel::Common::ISerializerJson {
public:
    wxString pnpDeviceId;
    wxString description;
    wxString manufacturer;

    /// Copies the naming fields of the removed item.
    explicit KeyboardDeletedInfo(const KeyboardInfo& item);

    /// {"description", "manufacturer", "pnpDeviceId"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
