#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Korvel::Delvar {

/// Reads the output or log file a package run leaves behind, for the package's message. Never
/// fails: every problem becomes "Output File Not Found", "Error opening output file" or "Log file
/// is empty". The file is opened without following a link and only when it is a regular file.
class OutputFileManager {
public:
    /// The most ReadFileHead takes from a file (2 MiB).
    static constexpr std::uint64_t MAXIMUM_BYTES = 2097152;

    OutputFileManager(const std::filesystem::path& folder, const std::string& fileName);
    OutputFileManager(OutputFileManager&&) = default;
    OutputFileManager& operator=(OutputFileManager&&) = default;

    /// Whether something (also a link or a folder) stands at the full path.
    bool FileExists() const;
    /// The printable characters of the file's first 2 MiB.
    std::string ReadFileHead() const;
    /// The same as ReadFileHead.
    std::string ReadFileTail() const;
    /// The last `count` lines joined by line feeds, printable characters and line breaks only.
    std::string ReadLastLines(std::size_t count) const;
    const std::filesystem::path& GetFullPath() const { return _fullPath; }

private:
    /// The descriptor of the regular file at the full path, or -1.
    int Open() const;
    /// The printable head of the open file; closes it.
    std::string ReadFile(int descriptor) const;
    std::string NotFound() const;

    std::uint64_t _maximumBytes = MAXIMUM_BYTES;
    std::filesystem::path _fullPath;
    std::string _fileName;
};

}  // namespace Korvel::Delvar
