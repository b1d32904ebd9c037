#include "Base/Common/Util/Paths.h"

#include "Base/Common/Platform/Environment.h"
#include "Base/Common/Platform/Platform.h"

#include <sys/stat.h>

namespace Korvel::Common {

Paths::Paths(const Type& type, bool flag)
    : _subFolders{{Logs, "logs"}, {Temp, "temp"}, {Data, "data"}, {Out, "out"}}, _type(type), _flag(flag) {}

namespace {

// Creates the folder (mode 0700) and its parents when missing; failures are silent.
void CreateOwnerOnlyFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::exists(folder, error)) return;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0) return;
    // The mode given to mkdir is narrowed by the umask only; make it exact.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                 error);
}

}  // namespace

// The service's logs, temp, data and out folders are owner-only (0700); CreateFolderStructure also
// narrows them when an older version left them wider.
std::filesystem::path Paths::AppData() const {
    const auto base = Platform::SystemPath("/etc") / COMPANY_FOLDER / AGENT_FOLDER;
    if (_type == Base) return SpecialDir(base);
    const auto folder = base / _subFolders.at(_type);
    CreateOwnerOnlyFolder(folder);
    return folder;
}

std::filesystem::path Paths::UserDir() const {
    return SpecialDir(Platform::HomeFolder() / COMPANY_FOLDER / AGENT_FOLDER);
}

std::filesystem::path Paths::SpecialDir(const std::filesystem::path& base) const {
    const auto folder = _type == Base ? base : base / _subFolders.at(_type);
    CreateIfNotExistsFolder(folder);
    return folder;
}

void Paths::CreateIfNotExistsFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) std::filesystem::create_directories(folder, error);
}

void Paths::CreateFolderStructure() {
    for (const Type type : {Logs, Temp, Data, Out}) {
        _type = type;
        const auto folder = AppData();
        // Folders an older version made readable by every account become the service's alone.
        std::error_code error;
        const auto mode = std::filesystem::status(folder, error).permissions();
        if (!error && (mode & (std::filesystem::perms::group_all | std::filesystem::perms::others_all)) !=
                          std::filesystem::perms::none)
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
    }
    _type = Base;
}

std::filesystem::path Paths::ExecutablePathWithName() {
    return Platform::HostFacts().ExecutablePath().value_or(std::filesystem::path{});
}

std::filesystem::path Paths::ExecutablePath() {
    if (const auto executable = Platform::HostFacts().ExecutablePath()) return executable->parent_path();
    std::error_code error;
    return std::filesystem::current_path(error);
}

std::filesystem::path Paths::LogFile() { return ExecutablePath() / AGENT_CONFIG_FILE; }

}  // namespace Korvel::Common
