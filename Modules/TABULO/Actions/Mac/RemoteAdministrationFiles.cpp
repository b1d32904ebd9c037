// The file actions of the remote administration: folder listings, file removal, purge by extension.
#include "Modules/TABULO/Actions/Mac/RemoteAdministration.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/FileFunctions.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/Paths.h"
#include "Base/Common/Util/TimeFunctions.h"
#include "Modules/TABULO/Actions/Mac/RemoteAdministrationAnswers.h"

#include <boost/format.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <utility>
#include <vector>

namespace Korvel::Tabulo {

using Korvel::Common::ActionParameters;
using Korvel::Common::ActionResponse;
using Korvel::Common::TaskResponseInfo;
namespace Platform = Korvel::Common::Platform;
namespace fs = std::filesystem;
using namespace RemoteAdministrationAnswers;

namespace {

constexpr const char* FILE_NOT_FOUND = "File not found";
constexpr const char* FILE_NOT_OPENED = "File couldn\u00b4t be opened";

// Folders the purge by extension never enters.
std::vector<boost::filesystem::path> PurgeExclusions() {
    std::vector<boost::filesystem::path> excluded;
    for (const auto& folder :
         {Platform::SystemPath("/Applications"), Platform::SystemPath("/System"), Platform::SystemPath("/Library"),
          Platform::SystemPath("/opt"), Platform::SystemPath("/etc"), Platform::SystemPath("/bin")})
        excluded.emplace_back(folder.string());
    return excluded;
}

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

// How the walk of a path ended.
enum class WalkEnd {
    Reached,      // the last component, in the folder the walk ended in
    Missing,      // nothing at the path as named (the system would say the same)
    Unreachable,  // the path is there, but what it leads to cannot be reached
    AccountLink,  // a link of an account other than root stands on the way
};

struct WalkResult {
    WalkEnd reach = WalkEnd::Unreachable;
    WalkDescriptor folder;  // the folder holding the last component (Reached)
    std::string name;       // the last component's name in that folder (Reached)
    WalkDescriptor target;  // the last component itself, when the walk follows it (Reached)
    uid_t linkOwner = 0;    // the owner of the refused link (AccountLink)
};

// Puts the components of `path` before the ones still to walk.
void PrependComponents(std::deque<std::string>& parts, const std::string& path) {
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

WalkDescriptor OpenSystemRoot() { return WalkDescriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)); }

// Walks `parts` from the open folder one component at a time, each opened in the folder before it
// without following it (O_PATH|O_NOFOLLOW), so no component can be swapped between a check and its
// use. A link is followed only when root owns it: a link of another account would let that account
// steer what the service, as root, lists or removes (the rule the kernel applies to links in sticky
// folders). ".." is the parent the system gives the folder reached so far, after any link. The last
// component is followed (opened, a link resolved) only with `followLast`; otherwise it is named, not
// opened, for an operation that never follows it (a removal).
WalkResult WalkComponents(WalkDescriptor folder, std::deque<std::string> parts, bool followLast) {
    WalkResult walked;
    // Once the path's own last component turned out to be a link, the path exists: what its link
    // leads to failing is no "nothing at the path".
    bool inLastLink = false;
    const auto stop = [&](WalkEnd reach) {
        walked.reach = reach == WalkEnd::Missing && inLastLink ? WalkEnd::Unreachable : reach;
        return std::move(walked);
    };
    if (!folder) return stop(WalkEnd::Missing);
    if (parts.empty()) parts.emplace_back(".");
    int followed = 0;
    while (!parts.empty()) {
        std::string part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty();
        if (last && !followLast) {
            walked.reach = WalkEnd::Reached;
            walked.folder = std::move(folder);
            walked.name = std::move(part);
            return walked;
        }
        WalkDescriptor next(::openat(folder.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!next || ::fstat(next.Get(), &info) != 0) return stop(WalkEnd::Missing);
        if (S_ISLNK(info.st_mode)) {
            if (info.st_uid != 0) {
                walked.linkOwner = info.st_uid;
                return stop(WalkEnd::AccountLink);
            }
            // The target is read from the very link whose owner was checked.
            std::string target(PATH_MAX, '\0');
            const ssize_t length = ::readlinkat(next.Get(), "", target.data(), target.size());
            if (++followed > MAX_FOLLOWED_LINKS || length <= 0 || length >= PATH_MAX) return stop(WalkEnd::Missing);
            target.resize(static_cast<std::size_t>(length));
            inLastLink = inLastLink || last;
            if (target.front() == '/') folder = OpenSystemRoot();
            if (!folder) return stop(WalkEnd::Missing);
            PrependComponents(parts, target);
            if (parts.empty()) parts.emplace_back(".");
            continue;
        }
        if (last) {
            walked.reach = WalkEnd::Reached;
            walked.folder = std::move(folder);
            walked.name = std::move(part);
            walked.target = std::move(next);
            return walked;
        }
        if (!S_ISDIR(info.st_mode)) return stop(WalkEnd::Missing);
        folder = std::move(next);
    }
    return stop(WalkEnd::Missing);
}

// Walks the local location of a server path from the system's root.
WalkResult WalkServerPath(const fs::path& path, bool followLast) {
    std::deque<std::string> parts;
    PrependComponents(parts, path.string());
    WalkResult walked = WalkComponents(OpenSystemRoot(), std::move(parts), followLast);
    if (walked.reach == WalkEnd::AccountLink)
        KLOG_WRN((boost::format("The path %1% goes through a link of uid %2%, which is not followed") % path.string() %
                  walked.linkOwner)
                     .str());
    return walked;
}

// One entry of a listed folder: what it is, a link of root's followed, any other link not.
struct ListedEntry {
    std::string name;
    bool known = false;  // false for a link that is not followed or leads nowhere
    struct stat info {};
};

// An open folder listing of the server's path.
class FolderListing {
public:
    FolderListing() = default;
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;
    ~FolderListing() {
        if (_listing != nullptr) ::closedir(_listing);
    }

    // The message when there is nothing at the path, or it cannot be opened as a folder.
    std::optional<std::string> Open(ActionParameters& parameters) {
        const auto path = RemoteAdministration::ServerPath(Text(parameters, "path"));
        if (!path) return std::string(FILE_NOT_FOUND);
        WalkResult walked = WalkServerPath(*path, true);
        if (walked.reach == WalkEnd::Missing) return std::string(FILE_NOT_FOUND);
        if (walked.reach != WalkEnd::Reached) return std::string(FILE_NOT_OPENED);
        WalkDescriptor folder(::openat(walked.target.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder) return std::string(FILE_NOT_OPENED);
        _listing = ::fdopendir(folder.Get());
        if (_listing == nullptr) return std::string(FILE_NOT_OPENED);
        folder.Release();
        return std::nullopt;
    }

    // The next entry of the folder, none at its end.
    std::optional<ListedEntry> Next() {
        for (const dirent* found = ::readdir(_listing); found != nullptr; found = ::readdir(_listing)) {
            ListedEntry entry;
            entry.name = found->d_name;
            if (entry.name == "." || entry.name == "..") continue;
            const int fd = ::dirfd(_listing);
            if (::fstatat(fd, found->d_name, &entry.info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            entry.known = true;
            if (S_ISLNK(entry.info.st_mode)) {
                const WalkResult walked = WalkComponents(WalkDescriptor(::dup(fd)), {entry.name}, true);
                entry.known = walked.reach == WalkEnd::Reached && ::fstat(walked.target.Get(), &entry.info) == 0;
            }
            return entry;
        }
        return std::nullopt;
    }

private:
    DIR* _listing = nullptr;
};

// Whether the path leads to a folder, links followed as the walk allows.
bool IsReachableFolder(const fs::path& path) {
    struct stat info {};
    const WalkResult walked = WalkServerPath(path, true);
    return walked.reach == WalkEnd::Reached && ::fstat(walked.target.Get(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Removes the last component of the walk in its folder: a file or link itself, or an empty folder;
// only a folder for a path that ends in "/", as the system has it.
bool RemoveReached(const WalkResult& walked, bool folderOnly) {
    if (walked.reach != WalkEnd::Reached) return false;
    if (folderOnly) return ::unlinkat(walked.folder.Get(), walked.name.c_str(), AT_REMOVEDIR) == 0;
    if (::unlinkat(walked.folder.Get(), walked.name.c_str(), 0) == 0) return true;
    return errno == EISDIR && ::unlinkat(walked.folder.Get(), walked.name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

std::optional<fs::path> RemoteAdministration::ServerPath(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return std::nullopt;
    const fs::path server(path);
    const fs::path local = Platform::SystemPath(path);
    // The path goes to the file system as the server wrote it: the system resolves each "..", after
    // whatever link stands before it. Folded as text it would name another file. Below a root
    // prefix a ".." could climb out of the prefix, so there such a path is refused.
    if (local != server)
        for (const auto& part : server)
            if (part == "..") return std::nullopt;
    return local;
}

ActionResponse RemoteAdministration::ListFiles(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    if (Missing(parameters, "path", response)) return response;
    FolderListing listing;
    if (auto message = listing.Open(parameters)) {
        response.SetMessage(message);
        return response;
    }
    auto& table = response.GetTable();
    while (const auto entry = listing.Next()) {
        if (entry->known && S_ISDIR(entry->info.st_mode)) continue;
        if (table.CountRows() == 0) AddTitles(table, std::vector<const char*>{"Name", "Size", "ModifyDate"});
        if (!entry->known || !S_ISREG(entry->info.st_mode)) continue;
        Korvel::Common::ActionResponseTable::Row row{Cell(entry->name), wxString(std::to_string(entry->info.st_size))};
        row.emplace_back(wxString(DateToISOCombinedUTC(entry->info.st_mtime)));
        table.AddRow(row);
    }
    KLOG_EXIT();
    return response;
}

ActionResponse RemoteAdministration::ListFolders(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    if (Missing(parameters, "path", response)) return response;
    auto& table = response.GetTable();
    AddTitles(table, std::vector<const char*>{"Name"});
    if (Text(parameters, "path").empty()) {
        table.AddRow({wxString("/")});
        return response;
    }
    FolderListing listing;
    if (auto message = listing.Open(parameters)) {
        response.SetMessage(message);
        return response;
    }
    while (const auto entry = listing.Next())
        if (entry->known && S_ISDIR(entry->info.st_mode)) table.AddRow({Cell(entry->name)});
    KLOG_EXIT();
    return response;
}

ActionResponse RemoteAdministration::DeleteFile(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    if (Missing(parameters, "file", response)) return response;
    // "|" separates the paths; "\|" is a "|" inside one.
    const std::string value = Text(parameters, "file");
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '|') {
            parts.back() += '|';
            ++i;
        } else if (value[i] == '|') {
            parts.emplace_back();
        } else {
            parts.back() += value[i];
        }
    }
    std::string results;
    bool failed = false;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        const auto path = ServerPath(part);
        // A link is removed itself, never its target; the folders before it are reached as the walk
        // allows.
        const bool removed = path && RemoveReached(WalkServerPath(*path, false), part.back() == '/');
        failed = failed || !removed;
        results += removed ? "1|" : "0|";
    }
    if (failed) response.SetMessage(results);
    KLOG_EXIT();
    return response;
}

ActionResponse RemoteAdministration::DeleteExtension(ActionParameters& parameters) {
    KLOG_ENTER();
    ActionResponse response;
    SendStatusForProgrammedTask(parameters, TaskResponseInfo::IN_PROGRESS, nullptr);
    if (!parameters.Exist("ext")) {
        const std::string message = MissingParameter("ext");
        response.SetMessage(message);
        SendStatusForProgrammedTask(parameters, TaskResponseInfo::FAILED, message.c_str());
        return response;
    }
    const std::string extension = Text(parameters, "ext");

    std::vector<fs::path> roots;
    const fs::path home = Platform::SystemPath("/home");
    std::error_code error;
    if (fs::is_directory(home, error))
        roots.push_back(home);
    else
        KLOG_WRN((boost::format("Directory %1% does not exist or is not accessible") % home.string()).str());
    const fs::path users = Platform::SystemPath("/Users");
    if (!fs::is_directory(users, error)) {
        KLOG_WRN((boost::format("Directory %1% does not exist or is not accessible") % users.string()).str());
    } else {
        fs::directory_iterator listing(users, error);
        for (const fs::directory_iterator end; !error && listing != end; listing.increment(error))
            if (IsReachableFolder(listing->path())) roots.push_back(listing->path());
        if (error) KLOG_WRN((boost::format("Error reading /Users directory: %1%") % error.message()).str());
    }

    KLOG_INF((boost::format("Delete extension %1% started") % extension).str());
    const auto excluded = PurgeExclusions();
    for (const auto& root : roots) DeleteExtensionInPath(extension, root.string(), excluded);
    KLOG_INF((boost::format("Delete extension %1% finished") % extension).str());
    SendStatusForProgrammedTask(parameters, TaskResponseInfo::SUCCESS, nullptr);
    KLOG_EXIT();
    return response;
}

ActionResponse RemoteAdministration::UninstallAgentWithoutCheck(ActionParameters&) {
    KLOG_ENTER();
    for (const auto kind : {Korvel::Common::Paths::Out, Korvel::Common::Paths::Data}) {
        const fs::path folder = Korvel::Common::Paths(kind).AppData();
        DeleteExtensionInPath(".jsontabulo", folder.string(), {(folder / ".").string(), (folder / "..").string()});
    }
    KLOG_EXIT();
    return ActionResponse();
}

}  // namespace Korvel::Tabulo
