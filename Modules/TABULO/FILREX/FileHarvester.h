#pragma once

#include "Modules/TABULO/FILREX/ConfigScan.h"
#include "Modules/TABULO/FILREX/Data/FilrexBuffer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace Korvel::Tabulo::V2 {

/// Walks the configured root folders and records every file with a configured extension into its
/// buffer. The walk never follows a symbolic link: each folder is opened relative to its parent
/// with O_DIRECTORY|O_NOFOLLOW, a folder that is its own ancestor is not entered again, and the
/// folders wait on an explicit stack (no recursion). Only a matching file costs a status call.
class FileHarvester {
public:
    /// (source, reason, subject) of something the walk left out or could not read.
    using ErrorEntry = std::tuple<std::string, std::string, std::string>;
    using ErrorList = std::vector<ErrorEntry>;

    FileHarvester();

    /// Replaces the settings; derives the root folders and the extension ids.
    void SetConfigScan(const ConfigScanMap& configuration);
    ConfigScanMap GetConfigScan() const { return _configuration; }
    /// The walk over every root; never throws. Results: the buffer and the error list.
    void Harvester();
    /// The filled buffer (one copy, owned by the harvester).
    FilrexBuffer& GetBuffer() { return _buffer; }
    const ErrorList& GetErrors() const { return _errors; }
    /// Milliseconds the walk took over all roots.
    std::uint64_t GetTotalScanTime() const { return _totalScanTime; }

    bool IsExcludedFolder(std::string_view path) const;
    bool IsExcludedFile(std::string_view name) const;
    bool IsIncludedExtension(std::string_view extension) const;
    bool IsExecutableList(std::string_view extension) const;

    /// The last write time in milliseconds since the Unix epoch (whole seconds × 1000); -1 and an
    /// error entry when it cannot be read.
    static std::int64_t GetLastModifiedTime(const std::filesystem::path& path, ErrorList& errors);
    /// The size in bytes; 0 and an error entry when it cannot be read.
    static std::int64_t GetFileSize(const std::filesystem::path& path, ErrorList& errors);
    /// The stem: the last element without its extension ("" for ".profile").
    static std::string GetFileName(const std::filesystem::path& path);
    /// The extension of a bare name: from its last "." on, "." included; empty without ".".
    static std::string_view ExtensionOf(std::string_view name);

    /// Program-file details of the platform; not available here (logs "NOT IMPLEMENTED").
    void GetDetailsFiles(FilrexFileInfo& record, const std::string& path);
    /// The platform's executable extensions; none here (logs "NOT IMPLEMENTED").
    void ConfigureExecutableList();
    /// Logs every error entry at warning level.
    void PrintFilesWithError() const;

#ifdef KORVEL_TEST_HOOKS
    /// Test builds only: called with each folder path before its listing is opened.
    std::function<void(const std::string&)> beforeOpenFolder;
    /// Test builds only: called with each matching file's path before its status is read.
    std::function<void(const std::string&)> beforeStatFile;
#endif

private:
    struct Folder;
    void WalkRoot(const std::string& root);
    void Record(int folderFd, const std::string& folderPath, std::uint32_t& pathId, std::string_view name,
                std::uint32_t extensionId, std::string_view extension);

    ConfigScanMap _configuration;
    std::vector<std::string> _roots;
    std::uint64_t _totalScanTime = 0;
    FilrexBuffer _buffer;
    std::set<std::string, std::less<>> _executables;
    ErrorList _errors;

    std::set<std::string, std::less<>> _excludedFolders;
    std::set<std::string, std::less<>> _excludedFiles;
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // configured ".ext" -> id
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> _extensionIds;
};

}  // namespace Korvel::Tabulo::V2
