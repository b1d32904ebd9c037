#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include <cstddef>
#include <string>
#include <vector>

/// Writes all `size` bytes to the open descriptor, again after a short write; false when a write
/// fails or writes nothing. Only system calls: usable inside a signal handler.
bool WriteWhole(int descriptor, const char* data, std::size_t size);

/// The whole content of the file; empty when it does not exist or that cannot be told.
boost::optional<std::string> ReadFile(const boost::filesystem::path& file);
/// Every line of the file followed by `separator`; "" when the file cannot be opened.
std::string ReadTextFile(const boost::filesystem::path& file, const std::string& separator);
/// The file's lines; empty when the file cannot be opened.
std::vector<std::string> ReadTextFileVector(const boost::filesystem::path& file);
/// Deletes every regular file with the extension (case-insensitive, "." optional) below `root`,
/// except the excluded files and whatever lies below the excluded folders; symbolic links are
/// never followed. Never throws.
void DeleteExtensionInPath(std::string extension, const boost::filesystem::path& root,
                           const std::vector<boost::filesystem::path>& excluded);
