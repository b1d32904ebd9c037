#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace Korvel::Common {

/// The agent's folders: the service layout under "/etc/Korvel/Korvel AGENT 9" and the user layout
/// under "$HOME/Korvel/Korvel AGENT 9". Every folder is created the first time it is asked for.
class Paths {
public:
    /// Folder kinds; only these five values are valid.
    enum Type { Base = 0, Logs = 1, Temp = 2, Data = 3, Out = 4 };

    static constexpr const char* COMPANY_FOLDER = "Korvel";
    static constexpr const char* AGENT_FOLDER = "Korvel AGENT 9";
    static constexpr const char* AGENT_CONFIG_FILE = "agent.config";

    /// `flag` has no effect on this platform.
    explicit Paths(const Type& type, bool flag = false);

    /// The folder of this kind in the service layout.
    std::filesystem::path AppData() const;
    /// The folder of this kind in the user layout.
    std::filesystem::path UserDir() const;
    /// `base` joined with this kind's sub-folder; throws std::out_of_range for an invalid kind.
    std::filesystem::path SpecialDir(const std::filesystem::path& base) const;
    /// Creates the folder and its parents when missing; failures are silent.
    static void CreateIfNotExistsFolder(const std::filesystem::path& folder);
    /// Creates the service layout's logs, temp, data and out folders; the kind becomes Base.
    void CreateFolderStructure();

    /// Full path of the running executable; empty when it cannot be read.
    static std::filesystem::path ExecutablePathWithName();
    /// Folder of the running executable; the working folder when the path cannot be read.
    static std::filesystem::path ExecutablePath();
    /// The agent configuration file "agent.config" beside the executable.
    static std::filesystem::path LogFile();

    Type GetType() const { return _type; }

private:
    std::map<Type, std::string> _subFolders;
    Type _type;
    bool _flag;
};

}  // namespace Korvel::Common
