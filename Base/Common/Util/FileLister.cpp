#include "Base/Common/Util/FileLister.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <ctime>
#include <utility>

namespace Korvel::Common::IO::FileSystem {

namespace bfs = boost::filesystem;

std::vector<bfs::path> FileLister::ListFilesSortedByDateIf(const bfs::path& folder, bool oldestFirst,
                                                           std::function<bool(const bfs::path&)> test) {
    std::vector<bfs::path> result;
    if (!bfs::exists(folder) || !bfs::is_directory(folder)) return result;
    boost::system::error_code error;
    bfs::directory_iterator entry(folder, error);
    if (error) return result;
    std::vector<std::pair<std::time_t, bfs::path>> files;
    for (const bfs::directory_iterator end; entry != end; entry.increment(error)) {
        if (error) break;
        const bfs::path& path = entry->path();
        if (bfs::is_regular_file(entry->status()) && test(path)) files.emplace_back(bfs::last_write_time(path), path);
    }
    std::sort(files.begin(), files.end(), [oldestFirst](const auto& left, const auto& right) {
        return oldestFirst ? left.first < right.first : left.first > right.first;
    });
    result.reserve(files.size());
    for (auto& file : files) result.push_back(std::move(file.second));
    return result;
}

}  // namespace Korvel::Common::IO::FileSystem
