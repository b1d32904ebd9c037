#include "Base/Common/Util/FileLister.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <ctime>
#include <utility>

namespace Korvel::Common::IO::FileSystem {

namespace fs = boost::filesystem;

std::vector<fs::path> FileLister::ListFilesSortedByDateIf(const fs::path& folder, bool oldestFirst,
                                                          std::function<bool(const fs::path&)> test) {
    std::vector<fs::path> result;
    if (!fs::exists(folder) || !fs::is_directory(folder)) return result;
    boost::system::error_code error;
    fs::directory_iterator entry(folder, error);
    if (error) return result;
    std::vector<std::pair<std::time_t, fs::path>> files;
    for (const fs::directory_iterator end; entry != end; entry.increment(error)) {
        if (error) break;
        const fs::path& path = entry->path();
        if (fs::is_regular_file(entry->status()) && test(path)) files.emplace_back(fs::last_write_time(path), path);
    }
    std::sort(files.begin(), files.end(), [oldestFirst](const auto& left, const auto& right) {
        return oldestFirst ? left.first < right.first : left.first > right.first;
    });
    result.reserve(files.size());
    for (auto& file : files) result.push_back(std::move(file.second));
    return result;
}

}  // namespace Korvel::Common::IO::FileSystem
