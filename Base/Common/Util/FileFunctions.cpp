#include "Base/Common/Util/FileFunctions.h"

#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/RemoveFilesManager.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/filesystem.hpp>
#include <boost/format.hpp>

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <stack>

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

// Moves to the next entry of a folder listing. An error is logged and the walk goes on: with the
// entries still listed, or, when the listing cannot go on, with the next folder.
void Advance(bfs::directory_iterator& entry, const bfs::path& folder) {
    boost::system::error_code error;
    entry.increment(error);
    if (error) KLOG_DBG((boost::format("Skipping %1% due to error: %2%") % folder % error.message()).str());
}

}  // namespace

void DeleteExtensionInPath(std::string extension, const bfs::path& root, const std::vector<bfs::path>& excluded) {
    KLOG_ENTER();
    try {
        if (extension.empty() || extension.front() != '.') extension.insert(extension.begin(), '.');
        boost::algorithm::to_lower(extension);
        KLOG_INF((boost::format("Starting deletion of files with extension '%1%' in path: %2%") % extension % root).str());

        std::deque<bfs::path> queued;
        std::stack<bfs::path> folders;
        folders.push(root);
        while (!folders.empty()) {
            const bfs::path folder = folders.top();
            folders.pop();
            KLOG_DBG((boost::format("Processing directory: %1%") % folder).str());
            if (std::find(excluded.begin(), excluded.end(), folder) != excluded.end()) {
                KLOG_INF((boost::format("Skipping excluded directory: %1%") % folder).str());
                continue;
            }
            boost::system::error_code error;
            bfs::directory_iterator entry(folder, error);
            if (error) {
                KLOG_DBG((boost::format("Cannot open directory %1%: %2%") % folder % error.message()).str());
                continue;
            }
            for (const bfs::directory_iterator end; entry != end; Advance(entry, folder)) {
                const bfs::path path = entry->path();
                try {
                    boost::system::error_code statusError;
                    const bfs::file_status status = bfs::symlink_status(path, statusError);
                    if (bfs::is_symlink(status)) {
                        KLOG_DBG((boost::format("Symlink encountered (not following): %1%") % path).str());
                    } else if (bfs::is_directory(status)) {
                        folders.push(path);
                    } else if (!bfs::is_regular_file(status)) {
                        if (statusError)
                            KLOG_DBG((boost::format("Cannot determine if %1% is regular file: %2%") % path %
                                      statusError.message())
                                         .str());
                    } else if (boost::algorithm::to_lower_copy(path.extension().string()) == extension) {
                        KLOG_DBG((boost::format("Queuing file for deletion: %1%") % path).str());
                        queued.push_back(path);
                    }
                } catch (const bfs::filesystem_error& exception) {
                    KLOG_ERR((boost::format("Error processing path %1%: %2%") % path % exception.what()).str());
                } catch (const std::exception& exception) {
                    KLOG_ERR((boost::format("Unexpected exception processing %1%: %2%") % path % exception.what()).str());
                }
            }
        }

        for (const auto& file : queued) {
            if (Korvel::Common::RemoveFilesManager::RemoveFile(file.parent_path(), file.filename().string()))
                KLOG_INF((boost::format("Successfully deleted file %1%") % file).str());
            else
                KLOG_WRN((boost::format("File %1% does not exist or could not be found, skipping deletion.") % file).str());
        }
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
