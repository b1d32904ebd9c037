#include "Modules/TABULO/FILREX/FileHarvester.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/StringFunctions.h"
#include "Base/Common/Util/WxStringFunctions.h"

#include <boost/format.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <system_error>

namespace Korvel::Tabulo::V2 {

namespace {

constexpr std::size_t HARVEST_RESERVE = 5000;

// A folder descriptor shared by the pending children of one folder; closed with the last of them.
struct FolderFd {
    explicit FolderFd(int fd) : fd(fd) {}
    ~FolderFd() {
        if (fd >= 0) ::close(fd);
    }
    FolderFd(const FolderFd&) = delete;
    FolderFd& operator=(const FolderFd&) = delete;
    int fd;
};

// The chain of folders from a root down: device and inode of each, for the loop check.
struct Ancestor {
    dev_t device;
    ino_t inode;
    std::shared_ptr<const Ancestor> parent;
};

bool IsOwnAncestor(const std::shared_ptr<const Ancestor>& chain, dev_t device, ino_t inode) {
    for (const Ancestor* folder = chain.get(); folder != nullptr; folder = folder->parent.get())
        if (folder->device == device && folder->inode == inode) return true;
    return false;
}

std::string Join(const std::string& folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

std::int64_t Milliseconds(const struct stat& status) { return static_cast<std::int64_t>(status.st_mtime) * 1000; }

}  // namespace

// One folder waiting on the stack: its path, the descriptor of its parent (none for a root) and
// the folders above it.
struct FileHarvester::Folder {
    std::string path;
    std::string name;  // relative to the parent descriptor
    std::shared_ptr<FolderFd> parentFd;
    std::shared_ptr<const Ancestor> ancestors;
};

FileHarvester::FileHarvester() : _buffer(HARVEST_RESERVE) {
    _errors.reserve(HARVEST_RESERVE);
    ConfigureExecutableList();
}

void FileHarvester::SetConfigScan(const ConfigScanMap& configuration) {
    _configuration.clear();
    for (const auto& [kind, texts] : configuration) {
        auto& set = _configuration[kind];
        for (const auto& text : texts) set.insert(EncodeUtf8Characters(text));
    }
    _roots.clear();
    _excludedFolders.clear();
    _excludedFiles.clear();
    _extensionIds.clear();
    const auto texts = [this](ConfigScan kind) -> const std::set<std::string>& {
        static const std::set<std::string> none;
        const auto found = _configuration.find(kind);
        return found == _configuration.end() ? none : found->second;
    };
    _roots.assign(texts(ConfigScan::IncludePath).begin(), texts(ConfigScan::IncludePath).end());
    _excludedFolders.insert(texts(ConfigScan::ExcludePath).begin(), texts(ConfigScan::ExcludePath).end());
    _excludedFiles.insert(texts(ConfigScan::ExcludeFile).begin(), texts(ConfigScan::ExcludeFile).end());

    // An entry is usable only as "." and a text without a further ".": the walk takes a name's
    // extension from its last ".", so "", "." or "..TXT" could never give a file an id.
    std::vector<std::pair<std::string, std::string>> usable;  // configured entry, upper-case text
    for (const auto& entry : texts(ConfigScan::IncludeExtension)) {
        if (entry.size() < 2 || entry.front() != '.' || entry.find('.', 1) != std::string::npos) {
            KLOG_WRN(boost::format("FILREX: extension \"%1%\" ignored: it cannot match a file") % entry);
            continue;
        }
        const std::string upper = ToUpper(entry.substr(1));
        _buffer.AddExtension(upper);
        usable.emplace_back(entry, upper);
    }
    // Two entries with the same upper-case text share the id of the later one.
    for (const auto& [entry, upper] : usable) _extensionIds[entry] = _buffer.GetIdExtension(upper);
}

bool FileHarvester::IsExcludedFolder(std::string_view path) const { return _excludedFolders.contains(path); }

bool FileHarvester::IsExcludedFile(std::string_view name) const { return _excludedFiles.contains(name); }

bool FileHarvester::IsIncludedExtension(std::string_view extension) const {
    const auto found = _configuration.find(ConfigScan::IncludeExtension);
    return found != _configuration.end() && found->second.contains(std::string(extension));
}

bool FileHarvester::IsExecutableList(std::string_view extension) const { return _executables.contains(extension); }

std::string_view FileHarvester::ExtensionOf(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string FileHarvester::GetFileName(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    return name.substr(0, name.size() - ExtensionOf(name).size());
}

std::int64_t FileHarvester::GetLastModifiedTime(const std::filesystem::path& path, ErrorList& errors) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        errors.emplace_back("last_write_time error", std::strerror(errno), path.string());
        return -1;
    }
    return Milliseconds(status);
}

std::int64_t FileHarvester::GetFileSize(const std::filesystem::path& path, ErrorList& errors) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        errors.emplace_back("file_size error", std::strerror(errno), path.string());
        return 0;
    }
    return S_ISREG(status.st_mode) ? static_cast<std::int64_t>(status.st_size) : 0;
}

void FileHarvester::GetDetailsFiles(FilrexFileInfo&, const std::string&) { KLOG_INF("NOT IMPLEMENTED"); }

void FileHarvester::ConfigureExecutableList() { KLOG_INF("NOT IMPLEMENTED"); }

void FileHarvester::PrintFilesWithError() const {
    for (const auto& [source, reason, subject] : _errors)
        KLOG_WRN(boost::format("FILREX: %1% - %2% - %3%") % source % reason % subject);
}

void FileHarvester::Harvester() {
    try {
        for (const auto& root : _roots) {
            KLOG_INF(boost::format("Init scan of %1%") % root);
            const auto started = Common::Platform::Clock().SteadyNow();
            WalkRoot(root);
            const auto elapsed = static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(Common::Platform::Clock().SteadyNow() - started)
                    .count());
            KLOG_INF(boost::format("Scan folder %1% finished in %2% milliseconds") % root % elapsed);
            _totalScanTime += elapsed;
        }
        PrintFilesWithError();
        KLOG_INF(boost::format("Scan finished in %1% milliseconds") % _totalScanTime);
    } catch (const std::exception& error) {
        PrintFilesWithError();
        KLOG_ERR(boost::format("FILREXHarvester exception: %1%") % error.what());
    }
}

void FileHarvester::WalkRoot(const std::string& root) {
    std::vector<Folder> stack;
    stack.push_back({root, root, nullptr, nullptr});
    while (!stack.empty()) {
        Folder folder = std::move(stack.back());
        stack.pop_back();
        if (IsExcludedFolder(folder.path)) {
            _errors.emplace_back("IsExcludedFolder", "Excluded folder by setting", folder.path);
            continue;
        }
#ifdef KORVEL_TEST_HOOKS
        if (beforeOpenFolder) beforeOpenFolder(folder.path);
#endif
        // A root is opened by its path (it may itself be reached through a link, as configured);
        // every folder below it relative to its parent, never through a link.
        const int parentFd = folder.parentFd ? folder.parentFd->fd : AT_FDCWD;
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folder.parentFd ? O_NOFOLLOW : 0);
        const int fd = ::openat(parentFd, folder.name.c_str(), flags);
        folder.parentFd.reset();
        if (fd < 0) {
            KLOG_DBG(boost::format("Cannot open directory %1%: %2%") % folder.path % std::strerror(errno));
            continue;
        }
        auto own = std::make_shared<FolderFd>(fd);
        struct stat status {};
        if (::fstat(fd, &status) != 0) {
            KLOG_DBG(boost::format("Cannot open directory %1%: %2%") % folder.path % std::strerror(errno));
            continue;
        }
        if (IsOwnAncestor(folder.ancestors, status.st_dev, status.st_ino)) {
            KLOG_DBG(boost::format("Cannot open directory %1%: %2%") % folder.path % "it is its own ancestor");
            continue;
        }
        auto ancestors = std::make_shared<const Ancestor>(Ancestor{status.st_dev, status.st_ino, folder.ancestors});

        const int listingFd = ::dup(fd);
        DIR* listing = listingFd < 0 ? nullptr : ::fdopendir(listingFd);
        if (listing == nullptr) {
            if (listingFd >= 0) ::close(listingFd);
            KLOG_DBG(boost::format("Cannot open directory %1%: %2%") % folder.path % std::strerror(errno));
            continue;
        }
        std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, ::closedir);
        std::uint32_t pathId = 0;  // taken when the folder's first file is recorded
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(listing);
            if (entry == nullptr) {
                if (errno != 0)
                    KLOG_DBG(boost::format("Skipping %1% due to error: %2%") % folder.path % std::strerror(errno));
                break;
            }
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..") continue;
            try {
                unsigned char type = entry->d_type;
                if (type == DT_UNKNOWN) {
                    // Only file systems that do not report the kind in the listing cost a call here.
                    struct stat entryStatus {};
                    if (::fstatat(fd, entry->d_name, &entryStatus, AT_SYMLINK_NOFOLLOW) != 0)
                        throw std::system_error(errno, std::generic_category());
                    type = S_ISLNK(entryStatus.st_mode) ? DT_LNK : S_ISDIR(entryStatus.st_mode) ? DT_DIR : DT_REG;
                }
                if (type == DT_LNK) continue;
                if (type == DT_DIR) {
                    stack.push_back({Join(folder.path, name), std::string(name), own, ancestors});
                    continue;
                }
                if (!_excludedFiles.empty() && IsExcludedFile(name)) {
                    _errors.emplace_back("IsExcludedFile", "Excluded file by setting", std::string(name));
                    continue;
                }
                const std::string_view extension = ExtensionOf(name);
                if (extension.empty()) continue;
                const auto id = _extensionIds.find(extension);
                if (id == _extensionIds.end()) continue;
                Record(fd, folder.path, pathId, name, id->second, extension);
            } catch (const std::exception& error) {
                KLOG_DBG(boost::format("Error processing file %1%: %2%") % Join(folder.path, name) % error.what());
            }
        }
    }
}

void FileHarvester::Record(int folderFd, const std::string& folderPath, std::uint32_t& pathId, std::string_view name,
                           std::uint32_t extensionId, std::string_view extension) {
    FilrexFileInfo record;
    record.absolutePath = Join(folderPath, name);
#ifdef KORVEL_TEST_HOOKS
    if (beforeStatFile) beforeStatFile(record.absolutePath);
#endif
    // The one status call of a matching file; a link that replaced the file is not followed.
    struct stat status {};
    // `name` views the listing entry's own NUL-terminated text.
    if (::fstatat(folderFd, name.data(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::system_error(errno, std::generic_category());
    if (S_ISLNK(status.st_mode)) return;
    if (S_ISDIR(status.st_mode)) return;  // replaced by a folder since the listing
    record.fileName = std::string(name.substr(0, name.size() - extension.size()));
    if (pathId == 0) pathId = _buffer.AddParentPath(folderPath);
    record.pathId = pathId;
    record.extensionId = extensionId;
    record.lastModification = Milliseconds(status);
    // A FIFO, socket or device is listed, never opened, and has no size of its own.
    record.size = S_ISREG(status.st_mode) ? static_cast<std::int64_t>(status.st_size) : 0;
    record.executable = IsExecutableList(extension);
    record.companyId = 0;
    if (extension == ".exe" || extension == ".dll") {
        GetDetailsFiles(record, record.absolutePath);
        record.companyId = _buffer.AddCompanyName(record.company);
    }
    _buffer.Insert(std::move(record));
}

}  // namespace Korvel::Tabulo::V2
