#include "Base/Common/Util/Paths.h"

#include "Base/Common/Platform/Environment.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/DeliveryFolder.h"

#include <sys/stat.h>

namespace Korvel::Common {

Paths::Paths(const Type& type, bool flag)
    : _subFolders{{Logs, "logs"}, {Temp, "temp"}, {Data, "data"}, {Out, "out"}}, _type(type), _flag(flag) {}

namespace {

namespace fs = std::filesystem;

constexpr fs::perms OWNER_ONLY = fs::perms::owner_all;
// Others may pass through to a name they know, never list nor write.
constexpr fs::perms CROSSABLE = fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec;

// Creates the folder with `mode` and its parents when missing; failures are silent.
void CreateFolderWithMode(const fs::path& folder, fs::perms mode) {
    std::error_code error;
    if (fs::exists(folder, error)) return;
    fs::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0) return;
    // The mode given to mkdir is narrowed by the umask only; make it exact.
    fs::permissions(folder, mode, fs::perm_options::replace, error);
}

// A folder an older version (or a hand) left with more for group or others than `mode` allows
// gets `mode`.
void NarrowFolder(const fs::path& folder, fs::perms mode) {
    std::error_code error;
    const auto current = fs::status(folder, error);
    if (error) return;
    const auto others = fs::perms::group_all | fs::perms::others_all;
    if ((current.permissions() & others & ~mode) != fs::perms::none)
        fs::permissions(folder, mode, fs::perm_options::replace, error);
}

}  // namespace

// The service's logs, temp, data and out folders are owner-only (0700), its delivery folder 0711;
// CreateFolderStructure also narrows them when an older version left them wider.
std::filesystem::path Paths::AppData() const {
    const auto base = Platform::SystemPath("/etc") / COMPANY_FOLDER / AGENT_FOLDER;
    if (_type == Base) return SpecialDir(base);
    const auto folder = base / _subFolders.at(_type);
    CreateFolderWithMode(folder, OWNER_ONLY);
    return folder;
}

std::filesystem::path DeliveryFolder() {
    const auto folder = Platform::SystemPath("/etc") / Paths::COMPANY_FOLDER / Paths::AGENT_FOLDER / DELIVERY_FOLDER;
    CreateFolderWithMode(folder, CROSSABLE);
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
        NarrowFolder(AppData(), OWNER_ONLY);
    }
    NarrowFolder(DeliveryFolder(), CROSSABLE);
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
