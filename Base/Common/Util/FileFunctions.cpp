#include "Base/Common/Util/FileFunctions.h"

#include "Base/Common/Util/Logger.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/filesystem.hpp>
#include <boost/format.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <stack>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bfs = boost::filesystem;
using Korvel::Common::Logger;

boost::optional<std::string> ReadFile(const bfs::path& file) {
    boost::system::error_code error;
    if (!bfs::exists(file, error) || error) {
        Logger::Trace("file not found " + file.string());
        return boost::none;
    }
    std::ifstream input(file.string(), std::ios::binary);
    if (!input.is_open()) return boost::none;
    return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

std::string ReadTextFile(const bfs::path& file, const std::string& separator) {
    std::ifstream input(file.string());
    if (!input.is_open()) return {};
    std::string text;
    for (std::string line; std::getline(input, line);) text += line + separator;
    return text;
}

std::vector<std::string> ReadTextFileVector(const bfs::path& file) {
    std::vector<std::string> lines;
    std::ifstream input(file.string());
    if (!input.is_open()) return lines;
    for (std::string line; std::getline(input, line);) lines.push_back(line);
    return lines;
}

namespace {

// A folder opened during the walk, shared by its queued files and by the sub-folders waiting to be
// opened from it.
struct OpenFolder {
    int fd = -1;
    explicit OpenFolder(int descriptor) : fd(descriptor) {}
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder() {
        if (fd >= 0) ::close(fd);
    }
};

struct PendingFolder {
    std::shared_ptr<OpenFolder> parent;  // null for the root
    std::string name;
    bfs::path path;
};

struct QueuedFile {
    std::shared_ptr<OpenFolder> folder;
    std::string name;
    bfs::path path;
};

// Folders with queued files are kept open until their files are removed; past this many the queue
// is emptied early, so that a tree of many matching folders cannot use up the descriptors.
constexpr std::size_t MAX_HELD_FOLDERS = 256;

// Opens a folder of the walk: the root as named (a link to a folder is followed), any other folder
// by name inside its parent's open descriptor, never through a link.
int OpenWalkedFolder(const PendingFolder& folder) {
    if (!folder.parent) return ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return ::openat(folder.parent->fd, folder.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes the queued files through the folders opened during the walk, each only while it is still
// a regular file there: a folder swapped for a link after the walk cannot redirect a removal.
void RemoveQueued(std::deque<QueuedFile>& queued) {
    for (const auto& file : queued) {
        struct stat info {};
        const bool removed = ::fstatat(file.folder->fd, file.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                             S_ISREG(info.st_mode) && ::unlinkat(file.folder->fd, file.name.c_str(), 0) == 0;
        if (removed)
            KLOG_INF((boost::format("Successfully deleted file %1%") % file.path).str());
        else
            KLOG_WRN(
                (boost::format("File %1% does not exist or could not be found, skipping deletion.") % file.path).str());
    }
    queued.clear();
}

// Queues the matching regular files of one open folder, except the excluded ones, and stacks its
// sub-folders.
void ListFolder(const PendingFolder& folder, const std::shared_ptr<OpenFolder>& open, const std::string& extension,
                const std::vector<bfs::path>& excluded, std::stack<PendingFolder>& folders,
                std::deque<QueuedFile>& queued) {
    const int listingFd = ::dup(open->fd);
    DIR* listing = listingFd < 0 ? nullptr : ::fdopendir(listingFd);
    if (listing == nullptr) {
        if (listingFd >= 0) ::close(listingFd);
        KLOG_DBG((boost::format("Cannot open directory %1%: %2%") % folder.path % std::strerror(errno)).str());
        return;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
            if (errno != 0)
                KLOG_DBG((boost::format("Skipping %1% due to error: %2%") % folder.path % std::strerror(errno)).str());
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const bfs::path path = folder.path / name;
        try {
            boost::system::error_code statusError;
            const bfs::file_status status = bfs::symlink_status(path, statusError);
            if (bfs::is_symlink(status)) {
                KLOG_DBG((boost::format("Symlink encountered (not following): %1%") % path).str());
            } else if (bfs::is_directory(status)) {
                folders.push({open, name, path});
            } else if (!bfs::is_regular_file(status)) {
                if (statusError)
                    KLOG_DBG(
                        (boost::format("Cannot determine if %1% is regular file: %2%") % path % statusError.message())
                            .str());
            } else if (boost::algorithm::to_lower_copy(path.extension().string()) == extension &&
                       std::find(excluded.begin(), excluded.end(), path) == excluded.end()) {
                KLOG_DBG((boost::format("Queuing file for deletion: %1%") % path).str());
                queued.push_back({open, name, path});
            }
        } catch (const bfs::filesystem_error& exception) {
            KLOG_ERR((boost::format("Error processing path %1%: %2%") % path % exception.what()).str());
        } catch (const std::exception& exception) {
            KLOG_ERR((boost::format("Unexpected exception processing %1%: %2%") % path % exception.what()).str());
        }
    }
    ::closedir(listing);
}

}  // namespace

void DeleteExtensionInPath(std::string extension, const bfs::path& root, const std::vector<bfs::path>& excluded) {
    KLOG_ENTER();
    try {
        if (extension.empty() || extension.front() != '.') extension.insert(extension.begin(), '.');
        boost::algorithm::to_lower(extension);
        KLOG_INF(
            (boost::format("Starting deletion of files with extension '%1%' in path: %2%") % extension % root).str());

        std::deque<QueuedFile> queued;
        std::size_t heldFolders = 0;
        std::stack<PendingFolder> folders;
        folders.push({nullptr, root.filename().string(), root});
        while (!folders.empty()) {
            const PendingFolder folder = std::move(folders.top());
            folders.pop();
            KLOG_DBG((boost::format("Processing directory: %1%") % folder.path).str());
            if (std::find(excluded.begin(), excluded.end(), folder.path) != excluded.end()) {
                KLOG_INF((boost::format("Skipping excluded directory: %1%") % folder.path).str());
                continue;
            }
            const int fd = OpenWalkedFolder(folder);
            if (fd < 0) {
                KLOG_DBG((boost::format("Cannot open directory %1%: %2%") % folder.path % std::strerror(errno)).str());
                continue;
            }
            const auto open = std::make_shared<OpenFolder>(fd);
            const std::size_t before = queued.size();
            ListFolder(folder, open, extension, excluded, folders, queued);
            if (queued.size() > before && ++heldFolders > MAX_HELD_FOLDERS) {
                RemoveQueued(queued);
                heldFolders = 0;
            }
        }
        RemoveQueued(queued);
    } catch (const std::exception& exception) {
        KLOG_ERR((boost::format("Unexpected exception processing %1%: %2%") % root % exception.what()).str());
    }
    KLOG_EXIT();
}

bool WriteWhole(int descriptor, const char* data, std::size_t size) {
    std::size_t written = 0;
    while (written < size) {
        const ssize_t count = ::write(descriptor, data + written, size - written);
        if (count <= 0) return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}
