#include "Modules/TABULO/Entities/LocalUserInfo.h"

#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

namespace Korvel::Tabulo {

namespace {

using namespace Korvel::Common::InventoryFields;
using Group = LocalUserInfo::GroupSettings;
using User = LocalUserInfo::UserSettings;

const auto kGroupSettingsFields =
    std::make_tuple(F("name", nullptr, &Group::name), F("description", nullptr, &Group::description));

// "enabled" and "locked" have a read default of their own (true), so the table leaves them unread.
const auto kUserSettingsFields = std::make_tuple(
    F("userName", nullptr, &User::userName), F("description", nullptr, &User::description),
    F("enabled", nullptr, &User::enabled, Coding::Default, Json | Compare),
    F("locked", nullptr, &User::locked, Coding::Default, Json | Compare),
    F("passwordChange", nullptr, &User::passwordChange), F("passwordExpire", nullptr, &User::passwordExpire),
    F("passwordRequired", nullptr, &User::passwordRequired), F("fullUserName", nullptr, &User::fullUserName));

json::JSON MemberNameObjects(const std::list<wxString>& names) {
    json::JSON array;
    for (const auto& name : names) {
        json::JSON entry;
        entry["name"] = Utf8(name);
        array.append(std::move(entry));
    }
    return array;
}

}  // namespace

Group::GroupSettings(const pt::ptree& tree) : user(ParseGroupList(tree, "user")), group(ParseGroupList(tree, "group")) {
    ReadFields(tree, *this, kGroupSettingsFields);
}

Group::operator json::JSON() const {
    json::JSON object = ObjectOf(*this, kGroupSettingsFields);
    object["user"] = WriteUsers(user);
    object["group"] = WriteGroups(group);
    return object;
}

bool Group::operator==(const GroupSettings& other) const {
    return SameFields(*this, other, kGroupSettingsFields) && user == other.user && group == other.group;
}

std::list<wxString> Group::ParseGroupList(const pt::ptree& tree, const std::string& key) {
    std::list<wxString> names;
    const auto child = tree.get_child_optional(key);
    if (!child) return names;
    for (const auto& entry : *child) {
        wxString name;
        ReadValue(entry.second, "name", name, Coding::Default);
        names.push_back(std::move(name));
    }
    return names;
}

json::JSON Group::WriteUsers(const std::list<wxString>& users) { return MemberNameObjects(users); }

json::JSON Group::WriteGroups(const std::list<wxString>& groups) { return MemberNameObjects(groups); }

User::UserSettings(const pt::ptree& tree)
    : enabled(Korvel::Common::ConfigurationPtree::GetOr(tree, "enabled", true)),
      locked(Korvel::Common::ConfigurationPtree::GetOr(tree, "locked", true)) {
    ReadFields(tree, *this, kUserSettingsFields);
}

User::operator json::JSON() const { return ObjectOf(*this, kUserSettingsFields); }

bool User::operator==(const UserSettings& other) const { return SameFields(*this, other, kUserSettingsFields); }

LocalUserInfo::operator json::JSON() const { return {}; }

}  // namespace Korvel::Tabulo
