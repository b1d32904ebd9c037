#include "Base/Common/Platform/FileOperations.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

namespace Korvel::Common::Platform {

void RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error) {
    error.clear();
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        error = std::error_code(errno, std::generic_category());
}

std::optional<std::uint32_t> FileOwnerId(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    struct stat facts {};
    if (lstat(path.c_str(), &facts) != 0) {
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(facts.st_uid);
}

}  // namespace Korvel::Common::Platform

namespace Korvel::Common::Platform {

bool CreateOwnerOnlyFolders(const std::filesystem::path& folder, std::error_code& error) {
    namespace fs = std::filesystem;
    fs::path built;
    for (const auto& part : folder) {
        built /= part;
        if (fs::is_directory(built, error)) continue;
        error.clear();
        if (!fs::create_directory(built, error) && error) return false;
        fs::permissions(built, fs::perms::owner_all, fs::perm_options::replace, error);
        if (error) return false;
    }
    return true;
}

}  // namespace Korvel::Common::Platform
