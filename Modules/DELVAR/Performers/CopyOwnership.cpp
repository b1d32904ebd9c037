#include "Modules/DELVAR/Performers/CopyOwnership.h"

#include "Base/Common/Platform/FileOperations.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace Korvel::Delvar {

namespace fs = std::filesystem;

namespace {

constexpr fs::perms OWNER_ONLY = fs::perms::owner_all;
constexpr fs::perms READ_AND_RUN = fs::perms::owner_read | fs::perms::owner_exec;

// Copies the plain file `source` into the new file `target` (created owner-only, never through a
// link); false when any step fails, with `target` removed.
bool CopyIntoNewFile(const fs::path& source, const fs::path& target) {
    const int from = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (from < 0) return false;
    const int to = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (to < 0) {
        ::close(from);
        return false;
    }
    bool copied = true;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        ssize_t written = 0;
        while (copied && written < got) {
            const ssize_t n = ::write(to, buffer.data() + written, static_cast<std::size_t>(got - written));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                copied = false;
            else
                written += n;
        }
        if (!copied) break;
    }
    if (copied) copied = ::fchmod(to, 0700) == 0 && ::fsync(to) == 0;
    ::close(from);
    if (::close(to) != 0) copied = false;
    if (!copied) {
        std::error_code ignored;
        fs::remove(target, ignored);
    }
    return copied;
}

}  // namespace

bool HandCopyTo(const fs::path& copy, const Korvel::Common::Platform::UserEntry& user) {
    std::error_code error;
    fs::permissions(copy, READ_AND_RUN, fs::perm_options::replace, error);
    if (error || ::lchown(copy.c_str(), user.uid, user.gid) != 0) {
        KLOG_ERR("Cannot hand the package copy " + copy.string() + " to " + user.name);
        return false;
    }
    return true;
}

bool ReclaimCopy(const fs::path& copy) {
    std::error_code error;
    const auto status = fs::symlink_status(copy, error);
    if (error || !fs::is_regular_file(status)) return false;
    const auto owner = Korvel::Common::Platform::FileOwnerId(copy, error);
    const auto service = Korvel::Common::Platform::UserDirectory().EffectiveUserId();
    if (owner && *owner == service) {
        fs::permissions(copy, OWNER_ONLY, fs::perm_options::replace, error);
        return !error;
    }
    // What the other account may still hold open is the old file: it is replaced, not changed.
    const fs::path fresh = copy.parent_path() / ("." + copy.filename().string() + ".reclaim");
    fs::remove(fresh, error);  // left by a take-back that was interrupted
    if (CopyIntoNewFile(copy, fresh)) {
        fs::rename(fresh, copy, error);
        if (!error) return true;
        fs::remove(fresh, error);
    }
    KLOG_ERR("Cannot replace the package copy " + copy.string() + " by one of the service; it is narrowed in place");
    if (::lchown(copy.c_str(), service, static_cast<gid_t>(-1)) == 0)
        fs::permissions(copy, OWNER_ONLY, fs::perm_options::replace, error);
    return false;
}

}  // namespace Korvel::Delvar
