#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Base/Common/IdentificationSystem/FirstInventory/SmbMemoryDeviceInfo.h"

#include <wx/string.h>

namespace Korvel::Tabulo {

/// A removed item of the "memorySlot" section as the incremental document lists it.
class SmbMemoryDeviceDeletedInfo : public Korvel::Common::ISerializerJson {
public:
    wxString manufacturer;
    wxString name;
    wxString model;
    wxString serial;

    /// Copies the naming fields of the removed item.
    explicit SmbMemoryDeviceDeletedInfo(const Korvel::Common::SmbMemoryDeviceInfo& item);

    /// {"manufacturer", "model", "name", "serial"}.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
