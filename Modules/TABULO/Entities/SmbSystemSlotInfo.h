#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>

namespace Korvel::Tabulo {

/// One system slot or the security chip (element of "boards"); identified by its slot id.
class SmbSystemSlotInfo : public Korvel::Common::ISerializerJson {
public:
    /// SMBIOS structure handle; for the security chip the TPM structure's, -1 when there is none.
    std::int32_t slotId = 0;
    /// Slot designation, or the security chip's model.
    wxString name;
    wxString type;
    /// Current usage.
    wxString description;

    SmbSystemSlotInfo() = default;
    /// Reads the stored element; values that are missing or do not convert give the defaults.
    explicit SmbSystemSlotInfo(const boost::property_tree::ptree& tree);

    /// {"description", "name", "slotId", "type"}.
    operator json::JSON() const override;

    bool operator==(const SmbSystemSlotInfo& other) const;
    bool operator!=(const SmbSystemSlotInfo& other) const { return !(*this == other); }
    bool HasSameKey(const SmbSystemSlotInfo& other) const { return slotId == other.slotId; }
};

}  // namespace Korvel::Tabulo
