#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Modules/TABULO/Entities/CdromInfo.h"

#include <wx/string.h>

namespace Korvel::Tabulo {

/// A removed item of the "cdrom" section as the incremental document lists it.
class CdromDeletedInfo : public Korvel::Common::ISerializerJson {
public:
    wxString pnpDeviceId;
    wxString manufacturer;
    wxString mediaType;
    wxString model;
    wxString serial;

    /// Copies the naming fields of the removed item.
    explicit CdromDeletedInfo(const CdromInfo& item);

    /// {"manufacturer", "mediaType", "model", "pnpDeviceId", "serial"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
