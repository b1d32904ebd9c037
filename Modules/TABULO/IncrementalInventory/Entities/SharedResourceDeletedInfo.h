#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Modules/TABULO/Entities/SharedResourceInfo.h"

#include <wx/string.h>

namespace Korvel::Tabulo {

/// A removed item of the "sharedResources" section as the incremental document lists it.
class SharedResourceDeletedInfo : public Korvel::Common::ISerializerJson {
public:
    wxString name;

    /// Copies the naming fields of the removed item.
    explicit SharedResourceDeletedInfo(const SharedResourceInfo& item);

    /// {"name"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
