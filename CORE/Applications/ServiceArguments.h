#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Korvel::CORE {

/// The run modes of the service program (what ProcessArguments returns).
enum RunMode : int {
    /// No mode word: the program only prepares its folders and logs.
    NO_MODE = 0,
    /// "service-nosvc": the service.
    SERVICE_RUN_MODE = 1,
    /// "user-mode": recognised, run by the per-user program only.
    USER_RUN_MODE = 2,
    /// "tabulo-inventory-mode": one asset inventory and its upload.
    TABULO_INVENTORY_RUN_MODE = 3,
    /// "agent-icon": a tray-icon process.
    AGENT_ICON_RUN_MODE = 4,
};

/// Whether `argument` is longer than `prefix` and begins with it (an argument of the form
/// "--name=value" with a value).
bool HasValueAfter(const std::wstring& argument, const std::wstring& prefix);
/// The arguments in order, the program path first, each decoded from UTF-8.
std::vector<std::wstring> ParseArguments(char** argv, int argc);
/// Acts on the flags at once, in command-line order, and returns the run mode (the last mode word
/// wins; unknown arguments are ignored). Modes 2 and 3 switch the logger to the user folders.
int ProcessArguments(const std::vector<std::wstring>& arguments);
/// Creates the service's base folder and its logs, temp, data and out folders.
void CreateFileSystemFolderStructure();
/// The first lines of the process: a rule, the program's name, the log level.
void FirstMessage();

/// Empties "Korvel.Agent.log" in `logsFolder` (creates it when missing).
void ResetLogFile(const std::filesystem::path& logsFolder);
/// Deletes the service's database file with its write-ahead log and shared-memory file.
void ResetDataBaseFile();
/// Writes the first character after `prefix` to the service's "LogLevel.log" when it is a digit.
void ResetLogLevelFile(const std::wstring& argument, const std::wstring& prefix);

/// The Base64-decoded UTF-8 text of `argument` after `prefix`.
std::string ExtractConfiguration(const std::wstring& argument, const std::wstring& prefix);
/// The configuration given as "--configuration=<Base64>"; the last one wins; empty without one.
std::string GetConfigurationFromArguments(const std::vector<std::wstring>& arguments);
/// The configuration kept Base64-encoded in "agent_config.bin" beside the executable (its first
/// whitespace-delimited token); empty when the file is missing or unreadable.
std::string GetConfigurationFromFile();

}  // namespace Korvel::CORE
