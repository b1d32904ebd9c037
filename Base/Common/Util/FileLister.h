#pragma once

#include <boost/filesystem/path.hpp>

#include <functional>
#include <vector>

namespace Korvel::Common::IO::FileSystem {

/// Lists the files of a folder by last write time.
class FileLister {
public:
    /// The regular files directly inside `folder` for which `test` holds, oldest first when
    /// `oldestFirst` (else newest first); empty when the folder is missing or cannot be listed.
    /// Throws when the existence or time of an entry cannot be read.
    static std::vector<boost::filesystem::path> ListFilesSortedByDateIf(
        const boost::filesystem::path& folder, bool oldestFirst,
        std::function<bool(const boost::filesystem::path&)> test);
};

}  // namespace Korvel::Common::IO::FileSystem
