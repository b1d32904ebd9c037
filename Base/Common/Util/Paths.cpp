#include "Base/Common/Util/Paths.h"

#include "Base/Common/Platform/Environment.h"
#include "Base/Common/Platform/Platform.h"

namespace Korvel::Common {

Paths::Paths(const Type& type, bool flag)
    : _subFolders{{Logs, "logs"}, {Temp, "temp"}, {Data, "data"}, {Out, "out"}}, _type(type), _flag(flag) {}

std::filesystem::path Paths::AppData() const {
    return SpecialDir(Platform::SystemPath("/etc") / COMPANY_FOLDER / AGENT_FOLDER);
}

std::filesystem::path Paths::UserDir() const { return SpecialDir(Platform::HomeFolder() / COMPANY_FOLDER / AGENT_FOLDER); }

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
        AppData();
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
