#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Modules/TABULO/Entities/RunCommandInfo.h"

#include <wx/string.h>

namespace Korvel::Tabulo {

/// A removed item of the "startupCommand" section as the incremental document lists it.
class RunCommandDeletedInfo : public Korvel::Common::ISerializerJson {
public:
    wxString name;
    wxString command;
    wxString path;

    /// Copies the naming fields of the removed item.
    explicit RunCommandDeletedInfo(const RunCommandInfo& item);

    /// {"command", "name", "path"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
