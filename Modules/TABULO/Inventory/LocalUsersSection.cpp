#include "Modules/TABULO/Inventory/LocalUsersSection.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/WxStringFromStdString.h"

namespace Korvel::Tabulo {

std::list<LocalUserInfo::UserSettings> LocalUsersSection::Users(
    const std::vector<Korvel::Common::Platform::AccountEntry>& accounts) {
    std::list<LocalUserInfo::UserSettings> users;
    for (const auto& account : accounts) {
        LocalUserInfo::UserSettings user;
        user.userName = WxStringFromStdString(account.name);
        user.description = WxStringFromStdString(account.comment);
        user.enabled = true;
        users.push_back(std::move(user));
    }
    return users;
}

std::list<LocalUserInfo::GroupSettings> LocalUsersSection::Groups(
    const std::vector<Korvel::Common::Platform::GroupEntry>& groups) {
    std::list<LocalUserInfo::GroupSettings> records;
    for (const auto& group : groups) {
        LocalUserInfo::GroupSettings record;
        record.name = WxStringFromStdString(group.name);
        for (const auto& member : group.members) record.user.push_back(WxStringFromStdString(member));
        records.push_back(std::move(record));
    }
    return records;
}

void LocalUsersSection::GetLocalUsers(LocalUserInfo& info) {
    info.users = Users(Korvel::Common::Platform::UserDirectory().Accounts());
}

void LocalUsersSection::GetLocalGroups(LocalUserInfo& info) {
    info.groups.splice(info.groups.end(), Groups(Korvel::Common::Platform::UserDirectory().Groups()));
}

void LocalUsersSection::GetInfo(std::list<LocalUserInfo>& info) {
    LocalUserInfo record;
    GetLocalUsers(record);
    GetLocalGroups(record);
    info.push_back(std::move(record));
}

}  // namespace Korvel::Tabulo
