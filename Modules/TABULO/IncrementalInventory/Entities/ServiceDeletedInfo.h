#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Modules/TABULO/Entities/ServiceInfo.h"

#include <wx/string.h>

namespace Korvel::Tabulo {

/// A removed item of the "service" section as the incremental document lists it.
class ServiceDeletedInfo : public Korvel::Common::ISerializerJson {
public:
    wxString name;
    wxString displayName;

    /// Copies the naming fields of the removed item.
    explicit ServiceDeletedInfo(const ServiceInfo& item);

    /// {"displayName", "name"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
