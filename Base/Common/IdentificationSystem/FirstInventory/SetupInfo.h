#pragma once

#include "Base/Common/Entities/ISerializerJson.h"
#include "Base/Common/IdentificationSystem/FirstInventory/SmbBaseboardInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/SmbChassisInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/SmbPortConnectorInfo.h"
#include "Base/Common/IdentificationSystem/FirstInventory/SmbSystemInfo.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <string>
#include <vector>

namespace Korvel::Common {

/// The computer as a whole: system, chassis, baseboard, SMBIOS version, cloud instance id and
/// external ports; identified by the system UUID.
class SetupInfo final : public ISerializerJson {
public:
    SmbBaseboardInfo baseBoard;
    SmbChassisInfo chassis;
    SmbSystemInfo system;
    /// SMBIOS "major.minor", or the boot ROM version where there is no SMBIOS table.
    wxString smbiosVersion;
    /// Instance id given by a cloud provider; empty outside a cloud.
    std::string cloudId;
    /// Travels with the record; the inventory document writes, reads and compares it on its own.
    std::vector<SmbPortConnectorInfo> portConnectors;

    SetupInfo() = default;
    /// Reads the flat stored "setup" object; chassis serial, system family and ports stay empty.
    explicit SetupInfo(const boost::property_tree::ptree& tree);

    /// One flat object of twenty members, all strings but the boolean "locked".
    operator json::JSON() const override;
    /// The registration form: "BaseboardManufacturer", "ChassisManufacturer", "Model" (the
    /// baseboard product), "Serial" (the baseboard serial), "SystemManufacturer".
    operator boost::property_tree::ptree() const;

    /// Parts, SMBIOS version and cloud id equal; ports are not compared.
    bool operator==(const SetupInfo& other) const;
    bool operator!=(const SetupInfo& other) const { return !(*this == other); }
    /// Same computer: equal system ids.
    bool HasSameKey(const SetupInfo& other) const { return system.id == other.system.id; }
};

}  // namespace Korvel::Common
