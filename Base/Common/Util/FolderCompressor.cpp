#include "Base/Common/Util/FolderCompressor.h"

#include "Base/Common/Util/Logger.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem.hpp>
#include <boost/format.hpp>
#include <zip.h>

#include <array>
#include <fstream>

namespace Korvel::Common {

namespace bfs = boost::filesystem;

namespace {

constexpr std::size_t CHUNK_SIZE = 8192;

// Opens an entry with the archive's fixed options: no file information (zero date and time),
// no extra fields, no comment, deflate at zlib's default level.
bool OpenEntry(zipFile zip, const std::string& name) {
    return zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                               Z_DEFAULT_COMPRESSION) == ZIP_OK;
}

// The entry's path relative to the archive's base, with "/" as the separator.
std::string EntryName(const bfs::path& path, const bfs::path& base) {
    std::string name = bfs::relative(path, base).generic_string();
    boost::replace_all(name, "\\", "/");
    return name;
}

}  // namespace

bool FolderCompressor::CompressFolder(const bfs::path& folder, const std::string& zipPath) {
    try {
        KLOG_INF((boost::format("Compressing folder: %1% to %2%") % folder % zipPath).str());
        boost::system::error_code error;
        const bool exists = bfs::exists(folder, error);
        if (!exists || error || !bfs::is_directory(folder, error) || error) {
            KLOG_ERR((boost::format("Folder does not exist: %1%, Code error: %2% ") % folder % error.value()).str());
            return false;
        }
        zipFile zip = zipOpen(zipPath.c_str(), APPEND_STATUS_CREATE);
        if (zip == nullptr) {
            KLOG_ERR((boost::format("Failed to create ZIP file: %1%") % zipPath).str());
            return false;
        }
        const bool added = AddDirectoryToZip(zip, folder, folder);
        if (zipClose(zip, nullptr) != ZIP_OK) {
            KLOG_ERR("Failed to close ZIP file properly");
            return false;
        }
        if (!added) {
            KLOG_ERR("Failed to compress folder");
            return false;
        }
        KLOG_INF((boost::format("Successfully compressed folder to: %1%") % zipPath).str());
        return true;
    } catch (const std::exception& exception) {
        KLOG_ERR((boost::format("Exception while compressing folder: %1%") % exception.what()).str());
        return false;
    }
}

bool FolderCompressor::AddDirectoryToZip(void* zip, const bfs::path& directory, const bfs::path& base) {
    try {
        boost::system::error_code error;
        bfs::recursive_directory_iterator entry(directory, bfs::directory_options::none, error);
        if (error) {
            KLOG_ERR((boost::format("Error creating directory iterator for path %1%, error: %2%") % directory %
                      error.message())
                         .str());
            return false;
        }
        const bfs::recursive_directory_iterator end;
        while (entry != end) {
            const bfs::path path = entry->path();
            const bfs::file_status status = entry->symlink_status();
            if (bfs::is_symlink(status)) {
                // A link could take files from outside the tree into the archive.
                KLOG_DBG((boost::format("Skipping symbolic link: %1%") % path).str());
            } else if (bfs::is_directory(status)) {
                KLOG_DBG((boost::format("Adding directory: %1%") % path).str());
                const std::string name = EntryName(path, base) + "/";
                if (!OpenEntry(static_cast<zipFile>(zip), name)) {
                    KLOG_ERR((boost::format("Failed to add directory in ZIP for: %1%") % name).str());
                    return false;
                }
                if (zipCloseFileInZip(static_cast<zipFile>(zip)) != ZIP_OK) {
                    KLOG_ERR((boost::format("Failed to close directory entry in ZIP for: %1%") % name).str());
                    return false;
                }
            } else if (bfs::is_regular_file(status)) {
                KLOG_DBG((boost::format("Adding file: %1%") % path).str());
                if (!AddFileToZip(zip, path.string(), EntryName(path, base))) {
                    KLOG_ERR((boost::format("Failed to add file: %1%") % path).str());
                    return false;
                }
            }
            // Sockets, devices and other special files are left out.

            entry.increment(error);
            if (error) {
                KLOG_WRN((boost::format("Unable to iterate directory %1%, error: %2%") % path % error.message()).str());
                error.clear();
                // Step past the entry that failed (typically a folder that cannot be listed).
                if (entry != end) {
                    entry.disable_recursion_pending();
                    entry.increment(error);
                    if (error) {
                        KLOG_WRN((boost::format("Unable to iterate directory %1%, error: %2%") % path % error.message())
                                     .str());
                        break;
                    }
                }
            }
        }
        return true;
    } catch (const std::exception& exception) {
        KLOG_ERR((boost::format("Exception while adding directory to ZIP: %1%") % exception.what()).str());
        return false;
    }
}

bool FolderCompressor::AddFileToZip(void* zip, const std::string& filePath, const std::string& entryName) {
    std::ifstream input(filePath, std::ios::binary);
    if (!input.is_open()) {
        KLOG_ERR((boost::format("Cannot open file: %1%") % filePath).str());
        return false;
    }
    if (!OpenEntry(static_cast<zipFile>(zip), entryName)) {
        KLOG_ERR((boost::format("Failed to create entry in ZIP for: %1%") % entryName).str());
        return false;
    }
    std::array<char, CHUNK_SIZE> buffer{};
    while (input) {
        input.read(buffer.data(), buffer.size());
        const auto count = input.gcount();
        if (count <= 0) break;
        if (zipWriteInFileInZip(static_cast<zipFile>(zip), buffer.data(), static_cast<unsigned>(count)) != ZIP_OK) {
            KLOG_ERR((boost::format("Failed to write data to ZIP for: %1%") % entryName).str());
            zipCloseFileInZip(static_cast<zipFile>(zip));
            return false;
        }
    }
    if (input.bad()) {
        KLOG_ERR((boost::format("Failed to write data to ZIP for: %1%") % entryName).str());
        zipCloseFileInZip(static_cast<zipFile>(zip));
        return false;
    }
    if (zipCloseFileInZip(static_cast<zipFile>(zip)) != ZIP_OK) {
        KLOG_ERR((boost::format("Failed to close file in ZIP: %1%") % entryName).str());
        return false;
    }
    return true;
}

}  // namespace Korvel::Common
