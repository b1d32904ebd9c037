#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Modules/TABULO/Entities/LocalUserInfo.h"

#include <wx/string.h>

namespace Korvel::Tabulo {

/// A removed item of the "group" section as the incremental document lists it.
class LocalUserDeletedGroupInfo : public Korvel::Common::ISerializerJson {
public:
    wxString name;

    /// Copies the naming fields of the removed item.
    explicit LocalUserDeletedGroupInfo(const LocalUserInfo::GroupSettings& item);

    /// {"name"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
