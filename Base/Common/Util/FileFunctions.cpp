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

namespace fs = boost::filesystem;
using Korvel::Common::Logger;

boost::optional<std::string> ReadFile(const fs::path& file) {
    boost::system::error_code error;
    if (!fs::exists(file, error) || error) {
        Logger::Trace("file not found " + file.string());
        return boost::none;
    }
    std::ifstream input(file.string(), std::ios::binary);
    if (!input.is_open()) return boost::none;
    return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

std::string ReadTextFile(const fs::path& file, const std::string& separator) {
    std::ifstream input(file.string());
    if (!input.is_open()) return {};
    std::string text;
    for (std::string line; std::getline(input, line);) text += line + separator;
    return text;
}

std::vector<std::string> ReadTextFileVector(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream input(file.string());
    if (!input.is_open()) return lines;
    for (std::string line; std::getline(input, line);) lines.push_back(line);
    return lines;
}

namespace {

// Moves to the next entry of a folder listing. An error is logged and the walk goes on: with the
// entries still listed, or, when the listing cannot go on, with the next folder.
void Advance(fs::directory_iterator& entry, const fs::path& folder) {
    boost::system::error_code error;
    entry.increment(error);
    if (error) KLOG_DBG((boost::format("Skipping %1% due to error: %2%") % folder % error.message()).str());
}

}  // namespace

void DeleteExtensionInPath(std::string extension, const fs::path& root, const std::vector<fs::path>& excluded) {
    KLOG_ENTER();
    try {
        if (extension.empty() || extension.front() != '.') extension.insert(extension.begin(), '.');
        boost::algorithm::to_lower(extension);
        KLOG_INF((boost::format("Starting deletion of files with extension '%1%' in path: %2%") % extension % root).str());

        std::deque<fs::path> queued;
        std::stack<fs::path> folders;
        folders.push(root);
        while (!folders.empty()) {
            const fs::path folder = folders.top();
            folders.pop();
            KLOG_DBG((boost::format("Processing directory: %1%") % folder).str());
            if (std::find(excluded.begin(), excluded.end(), folder) != excluded.end()) {
                KLOG_INF((boost::format("Skipping excluded directory: %1%") % folder).str());
                continue;
            }
            boost::system::error_code error;
            fs::directory_iterator entry(folder, error);
            if (error) {
                KLOG_DBG((boost::format("Cannot open directory %1%: %2%") % folder % error.message()).str());
                continue;
            }
            for (const fs::directory_iterator end; entry != end; Advance(entry, folder)) {
                const fs::path path = entry->path();
                try {
                    boost::system::error_code statusError;
                    const fs::file_status status = fs::symlink_status(path, statusError);
                    if (fs::is_symlink(status)) {
                        KLOG_DBG((boost::format("Symlink encountered (not following): %1%") % path).str());
                    } else if (fs::is_directory(status)) {
                        folders.push(path);
                    } else if (!fs::is_regular_file(status)) {
                        if (statusError)
                            KLOG_DBG((boost::format("Cannot determine if %1% is regular file: %2%") % path %
                                      statusError.message())
                                         .str());
                    } else if (boost::algorithm::to_lower_copy(path.extension().string()) == extension) {
                        KLOG_DBG((boost::format("Queuing file for deletion: %1%") % path).str());
                        queued.push_back(path);
                    }
                } catch (const fs::filesystem_error& exception) {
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
