#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/ISection.h"
#include "Base/Common/Platform/IUserDirectory.h"
#include "Modules/TABULO/Entities/LocalUserInfo.h"

#include <list>
#include <vector>

namespace Korvel::Tabulo {

/// The local accounts and groups of the password and group databases, as one LocalUserInfo.
class LocalUsersSection : public Korvel::Common::ISection<std::list<LocalUserInfo>> {
public:
    /// Appends one record with every account and every group; what the list holds stays.
    void GetInfo(std::list<LocalUserInfo>& info) override;
    /// Replaces the record's accounts with those of the password database.
    static void GetLocalUsers(LocalUserInfo& info);
    /// Appends the groups of the group database to the record's groups.
    static void GetLocalGroups(LocalUserInfo& info);

    /// The account records of database entries: enabled, every other flag false, no full name,
    /// the comment as description (UTF-8, bytes that are not taken as 8-bit characters).
    static std::list<LocalUserInfo::UserSettings> Users(
        const std::vector<Korvel::Common::Platform::AccountEntry>& accounts);
    /// The group records of database entries with their member accounts in order.
    static std::list<LocalUserInfo::GroupSettings> Groups(
        const std::vector<Korvel::Common::Platform::GroupEntry>& groups);
};

}  // namespace Korvel::Tabulo
