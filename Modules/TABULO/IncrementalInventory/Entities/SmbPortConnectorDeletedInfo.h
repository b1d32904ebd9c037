#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Base/Common/IdentificationSystem/FirstInventory/SmbPortConnectorInfo.h"

#include <wx/string.h>

namespace Korvel::Tabulo {

/// A removed item of the "portConnectors" section as the incremental document lists it.
class SmbPortConnectorDeletedInfo : public Korvel::Common::ISerializerJson {
public:
    wxString erd;
    wxString name;
    wxString type;

    /// Copies the naming fields of the removed item.
    explicit SmbPortConnectorDeletedInfo(const Korvel::Common::SmbPortConnectorInfo& item);

    /// {"erd", "name", "type"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
