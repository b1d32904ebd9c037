#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <list>
#include <string>

namespace Korvel::Tabulo {

/// The local accounts as the collector returns them: the groups and the users. The document
/// writes and reads the two lists as its "group" and "user" sections; this holder is not written.
class LocalUserInfo : public Korvel::Common::ISerializerJson {
public:
    /// One local group (element of "group"); identified by its name.
    class GroupSettings : public Korvel::Common::ISerializerJson {
    public:
        wxString name;
        wxString description;
        /// Names of the member accounts.
        std::list<wxString> user;
        /// Names of the member groups.
        std::list<wxString> group;

        GroupSettings() = default;
        /// Reads the stored element; missing member lists are empty. Never fails.
        explicit GroupSettings(const boost::property_tree::ptree& tree);

        /// {"description", "group", "name", "user"}; member lists as [{"name"}], null when empty.
        operator json::JSON() const override;

        /// Every field equal, member lists in order.
        bool operator==(const GroupSettings& other) const;
        bool operator!=(const GroupSettings& other) const { return !(*this == other); }
        bool HasSameKey(const GroupSettings& other) const { return name == other.name; }

        /// The "name" texts of the entries of the child `key` (none when it is missing).
        static std::list<wxString> ParseGroupList(const boost::property_tree::ptree& tree, const std::string& key);
        /// The account names as [{"name"}, ...]; null when there are none.
        static json::JSON WriteUsers(const std::list<wxString>& users);
        /// The group names as [{"name"}, ...]; null when there are none.
        static json::JSON WriteGroups(const std::list<wxString>& groups);
    };

    /// One local account (element of "user"); identified by its account name.
    class UserSettings : public Korvel::Common::ISerializerJson {
    public:
        wxString userName;
        wxString description;
        bool enabled = false;
        bool locked = false;
        bool passwordChange = false;
        bool passwordExpire = false;
        bool passwordRequired = false;
        wxString fullUserName;

        UserSettings() = default;
        /// Reads the stored element: "enabled" and "locked" are true unless they read as false
        /// ("false" or "0"); the password flags false unless they read as true. Never fails.
        explicit UserSettings(const boost::property_tree::ptree& tree);

        /// The eight members, flags as booleans.
        operator json::JSON() const override;

        bool operator==(const UserSettings& other) const;
        bool operator!=(const UserSettings& other) const { return !(*this == other); }
        bool HasSameKey(const UserSettings& other) const { return userName == other.userName; }
    };

    std::list<GroupSettings> groups;
    std::list<UserSettings> users;

    /// Null: the document writes the two lists itself.
    operator json::JSON() const override;
};

}  // namespace Korvel::Tabulo
