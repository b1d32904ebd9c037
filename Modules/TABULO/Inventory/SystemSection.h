#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/ISection.h"
#include "Modules/TABULO/Entities/SystemInfo.h"

namespace Korvel::Tabulo {

/// The machine facts: computer name, DNS search domain, SMB workgroup and description, and the
/// user of the latest login record.
class SystemSection : public Korvel::Common::ISection<SystemInfo> {
public:
    static constexpr const char* DOMAIN_COMMAND =
        R"(scutil --dns | grep "search domain\[0\]" | uniq | awk -F" : " '{print $2}')";
    static constexpr const char* WORKGROUP_COMMAND =
        "defaults read /Library/Preferences/SystemConfiguration/com.apple.smb.server Workgroup";
    static constexpr const char* DESCRIPTION_COMMAND =
        "defaults read /Library/Preferences/SystemConfiguration/com.apple.smb.server ServerDescription";

    /// Overwrites host name, server description, domain, workgroup and user name; leaves the
    /// server and the device type.
    void GetInfo(SystemInfo& info) override;
    /// The user of the record with the latest time (the first of equal ones); unchanged without records.
    static void SetUserName(SystemInfo& info);
};

}  // namespace Korvel::Tabulo
