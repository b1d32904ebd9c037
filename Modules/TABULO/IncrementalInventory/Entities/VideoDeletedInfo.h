#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Modules/TABULO/Entities/VideoInfo.h"

#include <wx/string.h>

namespace Korvel::Tabulo {

/// A removed item of the "videoCards" section as the incremental document lists it.
class VideoDeletedInfo : public Korvel::Common::ISerializerJson {
public:
    wxString driverName;
    wxString manufacturer;
    wxString name;

    /// Copies the naming fields of the removed item.
    explicit VideoDeletedInfo(const VideoInfo& item);

    /// {"driverName", "manufacturer", "name"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
