#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Common::Platform {

/// One entry of the user database.
struct UserEntry {
    std::string name;
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    std::filesystem::path home;
};

/// One account of the password database as the inventory lists it.
struct AccountEntry {
    std::string name;
    /// The comment (GECOS) field.
    std::string comment;
};

/// One group of the group database with its member accounts in database order.
struct GroupEntry {
    std::string name;
    std::vector<std::string> members;
};

/// The user database and the ids of the calling process.
class IUserDirectory {
public:
    virtual ~IUserDirectory() = default;
    /// Entry of a login name; empty when unknown.
    virtual std::optional<UserEntry> ByName(const std::string& name) const = 0;
    /// Entry of a user id; empty when unknown.
    virtual std::optional<UserEntry> ById(std::uint32_t uid) const = 0;
    /// Effective user id of the process.
    virtual std::uint32_t EffectiveUserId() const = 0;
    /// Real user id of the process.
    virtual std::uint32_t RealUserId() const = 0;
    /// Every account of the password database, in the order it yields them (duplicates kept).
    virtual std::vector<AccountEntry> Accounts() const = 0;
    /// Every group of the group database, in the order it yields them (duplicates kept).
    virtual std::vector<GroupEntry> Groups() const = 0;
};

}  // namespace Korvel::Common::Platform
