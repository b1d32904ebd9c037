#include "Base/Common/Util/RemoveFilesManager.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

#include <boost/filesystem.hpp>
#include <boost/format.hpp>

namespace Korvel::Common {

namespace bfs = boost::filesystem;

namespace {

// Seconds since the last write, against one reading of the clock.
std::chrono::seconds AgeOf(std::time_t writeTime, std::chrono::system_clock::time_point now) {
    const auto written = std::chrono::system_clock::from_time_t(writeTime);
    return std::chrono::duration_cast<std::chrono::seconds>(now - written);
}

}  // namespace

void RemoveFilesManager::RemoveFilesFromDirectory(bfs::path folder, std::chrono::minutes age) {
    boost::system::error_code error;
    if (!bfs::exists(folder, error) || error) {
        KLOG_ERR((boost::format("the directory  %1% no exists") % folder).str());
        return;
    }
    bfs::directory_iterator entry(folder, error);
    if (error) {
        KLOG_ERR(
            (boost::format("Error creating directory iterator for path %1%, error: %2%") % folder % error.message())
                .str());
        return;
    }
    const auto now = Platform::Clock().Now();
    const bfs::directory_iterator end;
    while (entry != end) {
        try {
            const bfs::path path = entry->path();
            const std::time_t written = bfs::last_write_time(path);
            if (AgeOf(written, now) > age && bfs::is_regular_file(path)) bfs::remove(path);
        } catch (const bfs::filesystem_error& exception) {
            KLOG_ERR(
                (boost::format("Cannot retrieve directory information for file. Error: %1%") % exception.what()).str());
        }
        entry.increment(error);
        if (error) {
            KLOG_WRN((boost::format("Unable to iterate directory %1%, error: %2%") % folder % error.message()).str());
            break;  // a plain directory iterator cannot step past a failed read
        }
    }
}

void RemoveFilesManager::RemoveFilesFromDirectoryAndSubfolders(bfs::path folder, std::chrono::minutes age) {
    boost::system::error_code error;
    if (!bfs::exists(folder, error) || error) return;
    bfs::directory_iterator entry(folder, error);
    const bfs::directory_iterator end;
    for (; !error && entry != end; entry.increment(error)) {
        const bfs::path path = entry->path();
        // Links are tested as links, so a link to a folder elsewhere is left alone.
        const bfs::file_status status = bfs::symlink_status(path, error);
        if (error) break;
        if (bfs::is_directory(status)) {
            RemoveFilesFromDirectory(path, age);
            boost::system::error_code emptyError;
            if (bfs::is_empty(path, emptyError) && !emptyError) bfs::remove(path, emptyError);
        } else if (bfs::is_regular_file(status)) {
            RemoveFile(path, age);
        }
    }
}

bool RemoveFilesManager::RemoveFile(bfs::path file, std::chrono::minutes age) {
    boost::system::error_code error;
    if (!bfs::exists(file, error) || error || !bfs::is_regular_file(file, error) || error) return false;
    const std::time_t written = bfs::last_write_time(file, error);
    if (error) {
        KLOG_ERR((boost::format("Unable to get last write time for %1%") % file).str());
        return false;
    }
    if (AgeOf(written, Platform::Clock().Now()) <= age) return false;
    if (!bfs::remove(file, error) || error) {
        KLOG_ERR((boost::format("Error deleting file %1%: %2%") % file % error.message()).str());
        return false;
    }
    KLOG_DBG((boost::format("File %1% deleted succesfully") % file).str());
    return true;
}

bool RemoveFilesManager::RemoveFile(bfs::path folder, std::string name) {
    // Only a plain name inside a given folder: never the working folder, never outside the folder.
    if (folder.empty() || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    const bfs::path target = folder / name;
    boost::system::error_code error;
    if (!bfs::exists(bfs::symlink_status(target, error))) {
        KLOG_DBG((boost::format("the file %1% does not exist") % target).str());
        return false;
    }
    if (!bfs::remove(target, error) || error) {
        KLOG_ERR((boost::format("Error deleting file %1% from downloads, %2%") % target % error.message()).str());
        return false;
    }
    KLOG_DBG((boost::format("File %1% deleted succesfully") % target).str());
    return true;
}

bool RemoveFilesManager::DeleteDirectory(bfs::path folder, std::chrono::hours age) {
    boost::system::error_code error;
    if (!bfs::exists(folder, error) || error) {
        KLOG_DBG((boost::format("The directory %1% does not exist") % folder).str());
        return false;
    }
    if (!bfs::is_directory(folder, error) || error) {
        KLOG_ERR((boost::format("Path %1% is not a directory") % folder).str());
        return false;
    }
    const std::time_t written = bfs::last_write_time(folder, error);
    if (error) {
        KLOG_ERR((boost::format("Unable to get write time for %1%") % folder).str());
        return false;
    }
    if (AgeOf(written, Platform::Clock().Now()) < age) {
        KLOG_DBG((boost::format("Directory %1% is not old enough") % folder).str());
        return false;
    }
    bfs::remove_all(folder, error);
    if (error) {
        KLOG_ERR((boost::format("Error deleting directory %1%: %2%") % folder % error.message()).str());
        return false;
    }
    KLOG_DBG((boost::format("Directory %1% deleted successfully") % folder).str());
    return true;
}

}  // namespace Korvel::Common
