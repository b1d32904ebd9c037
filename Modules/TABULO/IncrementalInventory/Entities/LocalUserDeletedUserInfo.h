#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Modules/TABULO/Entities/LocalUserInfo.h"

#include <wx/string.h>

namespace Korvel::Tabulo {

/// A removed item of the "user" section as the incremental document lists it.
class LocalUserDeletedUserInfo : public Korvel::Common::ISerializerJson {
public:
    wxString userName;

    /// Copies the naming fields of the removed item.
    explicit LocalUserDeletedUserInfo(const LocalUserInfo::UserSettings& item);

    /// {"userName"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
