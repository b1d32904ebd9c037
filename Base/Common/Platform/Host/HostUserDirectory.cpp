#include "Base/Common/Platform/Host/HostUserDirectory.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace Korvel::Common::Platform::Host {

namespace {

template <typename Lookup>
std::optional<UserEntry> Find(Lookup lookup) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    if (lookup(&entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr) return std::nullopt;
    UserEntry user;
    user.name = entry.pw_name ? entry.pw_name : "";
    user.uid = entry.pw_uid;
    user.gid = entry.pw_gid;
    user.home = entry.pw_dir ? entry.pw_dir : "";
    return user;
}

// The password and group cursors belong to the process; every enumeration here holds this lock
// from the rewind to the close.
std::mutex& CursorMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

std::optional<UserEntry> HostUserDirectory::ByName(const std::string& name) const {
    return Find([&](passwd* entry, char* buffer, std::size_t size, passwd** result) {
        return getpwnam_r(name.c_str(), entry, buffer, size, result);
    });
}

std::optional<UserEntry> HostUserDirectory::ById(std::uint32_t uid) const {
    return Find([&](passwd* entry, char* buffer, std::size_t size, passwd** result) {
        return getpwuid_r(uid, entry, buffer, size, result);
    });
}

std::uint32_t HostUserDirectory::EffectiveUserId() const { return ::geteuid(); }

std::uint32_t HostUserDirectory::RealUserId() const { return ::getuid(); }

std::vector<AccountEntry> HostUserDirectory::Accounts() const {
    std::lock_guard lock(CursorMutex());
    std::vector<AccountEntry> accounts;
    ::setpwent();
    while (const passwd* entry = ::getpwent())
        accounts.push_back({entry->pw_name ? entry->pw_name : "", entry->pw_gecos ? entry->pw_gecos : ""});
    ::endpwent();
    return accounts;
}

std::vector<GroupEntry> HostUserDirectory::Groups() const {
    std::lock_guard lock(CursorMutex());
    std::vector<GroupEntry> groups;
    ::setgrent();
    while (const group* entry = ::getgrent()) {
        GroupEntry found{entry->gr_name ? entry->gr_name : "", {}};
        for (char** member = entry->gr_mem; member != nullptr && *member != nullptr; ++member)
            found.members.emplace_back(*member);
        groups.push_back(std::move(found));
    }
    ::endgrent();
    return groups;
}

}  // namespace Korvel::Common::Platform::Host
