#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>

namespace Korvel::Common {

/// One memory device (a module in a slot, or a bank); identified by bank, handle and name together.
class SmbMemoryDeviceInfo final : public ISerializerJson {
public:
    /// Speed in MHz.
    std::int32_t speed = 0;
    /// Size in bytes.
    std::int64_t size = 0;
    wxString bank;
    wxString formFactor;
    wxString manufacturer;
    /// The slot's locator.
    wxString name;
    /// Part number.
    wxString model;
    /// SMBIOS handle of the device structure, upper-case hexadecimal.
    wxString handler;
    wxString serial;
    wxString type;

    SmbMemoryDeviceInfo() = default;
    /// Reads the stored JSON form (texts in the process's multibyte encoding); never fails.
    explicit SmbMemoryDeviceInfo(const boost::property_tree::ptree& tree);

    /// The JSON object: exactly its ten fields.
    operator json::JSON() const override;

    bool operator==(const SmbMemoryDeviceInfo& other) const;
    bool operator!=(const SmbMemoryDeviceInfo& other) const { return !(*this == other); }
    /// Same device: equal bank, handle and name.
    bool HasSameKey(const SmbMemoryDeviceInfo& other) const;
};

}  // namespace Korvel::Common
