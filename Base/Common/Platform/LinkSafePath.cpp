#include "Base/Common/Platform/LinkSafePath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <utility>
#include <vector>

namespace Korvel::Common::Platform {

namespace {

// A descriptor, closed with its holder.
class WalkDescriptor {
public:
    WalkDescriptor() = default;
    explicit WalkDescriptor(int fd) : _fd(fd) {}
    WalkDescriptor(WalkDescriptor&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}
    WalkDescriptor& operator=(WalkDescriptor&& other) noexcept {
        if (this != &other) {
            Close();
            _fd = std::exchange(other._fd, -1);
        }
        return *this;
    }
    WalkDescriptor(const WalkDescriptor&) = delete;
    WalkDescriptor& operator=(const WalkDescriptor&) = delete;
    ~WalkDescriptor() { Close(); }
    int Get() const { return _fd; }
    int Release() { return std::exchange(_fd, -1); }
    explicit operator bool() const { return _fd >= 0; }

private:
    void Close() {
        if (_fd >= 0) ::close(_fd);
        _fd = -1;
    }
    int _fd = -1;
};

// The links one walk follows at most, as the system's own resolution.
constexpr int MAX_FOLLOWED_LINKS = 40;

// Puts the components of `path` before the ones still to walk.
void PrependWalkComponents(std::deque<std::string>& parts, const std::string& path) {
    std::vector<std::string> split;
    std::string part;
    for (const char character : path + '/') {
        if (character != '/') {
            part += character;
        } else if (!part.empty()) {
            split.push_back(std::move(part));
            part.clear();
        }
    }
    parts.insert(parts.begin(), split.begin(), split.end());
}

WalkDescriptor OpenWalkSystemRoot() { return WalkDescriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)); }

void CloseWalkDescriptor(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

struct LinkSafePath::Walker {
    // Walks `parts` from the open folder one component at a time, each opened in the folder before
    // it without following it (O_PATH|O_NOFOLLOW), so no component can be swapped between a check
    // and its use. A link is followed only when root owns it: a link of another account would let
    // that account steer what the service, as root, lists or removes (the rule the kernel applies
    // to links in sticky folders). ".." is the parent the system gives the folder reached so far,
    // after any link. The last component is followed (opened, a link resolved) only with
    // `followLast`; otherwise it is named, not opened, for an operation that never follows it.
    static LinkSafePath Walk(WalkDescriptor folder, std::deque<std::string> parts, bool followLast) {
        LinkSafePath walked;
        // Once the path's own last component turned out to be a link, the path exists: what its
        // link leads to failing is no "nothing at the path".
        bool inLastLink = false;
        const auto stop = [&](LinkSafeReach reach) {
            walked._reach = reach == LinkSafeReach::Missing && inLastLink ? LinkSafeReach::Unreachable : reach;
            return std::move(walked);
        };
        const auto reached = [&](WalkDescriptor& in, std::string& name, WalkDescriptor target) {
            walked._reach = LinkSafeReach::Reached;
            walked._folder = in.Release();
            walked._name = std::move(name);
            walked._target = target.Release();
            return std::move(walked);
        };
        if (!folder) return stop(LinkSafeReach::Missing);
        if (parts.empty()) parts.emplace_back(".");
        int followed = 0;
        while (!parts.empty()) {
            std::string part = std::move(parts.front());
            parts.pop_front();
            const bool last = parts.empty();
            if (last && !followLast) return reached(folder, part, WalkDescriptor());
            WalkDescriptor next(::openat(folder.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            struct stat info {};
            if (!next || ::fstat(next.Get(), &info) != 0) return stop(LinkSafeReach::Missing);
            if (S_ISLNK(info.st_mode)) {
                if (info.st_uid != 0) {
                    walked._linkOwner = static_cast<std::uint32_t>(info.st_uid);
                    return stop(LinkSafeReach::AccountLink);
                }
                // The target is read from the very link whose owner was checked.
                std::string target(PATH_MAX, '\0');
                const ssize_t length = ::readlinkat(next.Get(), "", target.data(), target.size());
                if (++followed > MAX_FOLLOWED_LINKS || length <= 0 || length >= PATH_MAX)
                    return stop(LinkSafeReach::Missing);
                target.resize(static_cast<std::size_t>(length));
                inLastLink = inLastLink || last;
                if (target.front() == '/') folder = OpenWalkSystemRoot();
                if (!folder) return stop(LinkSafeReach::Missing);
                PrependWalkComponents(parts, target);
                if (parts.empty()) parts.emplace_back(".");
                continue;
            }
            if (last) return reached(folder, part, std::move(next));
            if (!S_ISDIR(info.st_mode)) return stop(LinkSafeReach::Missing);
            folder = std::move(next);
        }
        return stop(LinkSafeReach::Missing);
    }
};

LinkSafePath LinkSafePath::Walk(const std::filesystem::path& path, bool followLast) {
    std::deque<std::string> parts;
    PrependWalkComponents(parts, path.string());
    return Walker::Walk(OpenWalkSystemRoot(), std::move(parts), followLast);
}

LinkSafePath::LinkSafePath(LinkSafePath&& other) noexcept
    : _reach(other._reach),
      _folder(std::exchange(other._folder, -1)),
      _name(std::move(other._name)),
      _target(std::exchange(other._target, -1)),
      _linkOwner(other._linkOwner) {}

LinkSafePath& LinkSafePath::operator=(LinkSafePath&& other) noexcept {
    if (this != &other) {
        CloseWalkDescriptor(_folder);
        CloseWalkDescriptor(_target);
        _reach = other._reach;
        _folder = std::exchange(other._folder, -1);
        _name = std::move(other._name);
        _target = std::exchange(other._target, -1);
        _linkOwner = other._linkOwner;
    }
    return *this;
}

LinkSafePath::~LinkSafePath() {
    CloseWalkDescriptor(_folder);
    CloseWalkDescriptor(_target);
}

bool LinkSafePath::IsFolder() const {
    struct stat info {};
    return _reach == LinkSafeReach::Reached && _target >= 0 && ::fstat(_target, &info) == 0 && S_ISDIR(info.st_mode);
}

bool LinkSafePath::RemoveLast(bool folderOnly) const {
    if (_reach != LinkSafeReach::Reached) return false;
    // A path that ends in "/" names a folder only, as the system has it.
    if (folderOnly) return ::unlinkat(_folder, _name.c_str(), AT_REMOVEDIR) == 0;
    if (::unlinkat(_folder, _name.c_str(), 0) == 0) return true;
    return errno == EISDIR && ::unlinkat(_folder, _name.c_str(), AT_REMOVEDIR) == 0;
}

struct LinkSafeFolder::Listing {
    DIR* folder = nullptr;
    ~Listing() {
        if (folder != nullptr) ::closedir(folder);
    }
};

LinkSafeFolder::LinkSafeFolder() = default;
LinkSafeFolder::~LinkSafeFolder() = default;

bool LinkSafeFolder::Open(const LinkSafePath& walked) {
    _listing.reset();
    if (walked._reach != LinkSafeReach::Reached || walked._target < 0) return false;
    WalkDescriptor folder(::openat(walked._target, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return false;
    DIR* listing = ::fdopendir(folder.Get());
    if (listing == nullptr) return false;
    folder.Release();
    _listing = std::make_unique<Listing>();
    _listing->folder = listing;
    return true;
}

std::optional<LinkSafeEntry> LinkSafeFolder::Next() {
    if (!_listing) return std::nullopt;
    DIR* listing = _listing->folder;
    for (const dirent* found = ::readdir(listing); found != nullptr; found = ::readdir(listing)) {
        LinkSafeEntry entry;
        entry.name = found->d_name;
        if (entry.name == "." || entry.name == "..") continue;
        const int fd = ::dirfd(listing);
        struct stat info {};
        if (::fstatat(fd, found->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        bool known = true;
        if (S_ISLNK(info.st_mode)) {
            const LinkSafePath walked =
                LinkSafePath::Walker::Walk(WalkDescriptor(::dup(fd)), std::deque<std::string>{entry.name}, true);
            known = walked._reach == LinkSafeReach::Reached && ::fstat(walked._target, &info) == 0;
        }
        if (!known) return entry;
        entry.kind = S_ISDIR(info.st_mode)   ? LinkSafeEntryKind::Folder
                     : S_ISREG(info.st_mode) ? LinkSafeEntryKind::File
                                             : LinkSafeEntryKind::Other;
        entry.size = static_cast<std::uint64_t>(info.st_size);
        entry.modified = static_cast<std::int64_t>(info.st_mtime);
        return entry;
    }
    return std::nullopt;
}

}  // namespace Korvel::Common::Platform
