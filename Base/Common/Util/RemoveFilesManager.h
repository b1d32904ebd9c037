#pragma once

#include <boost/filesystem/path.hpp>

#include <chrono>
#include <string>

namespace Korvel::Common {

/// Deletes files and folders by age (against the platform clock and the last write time in
/// whole seconds), and single files by name.
class RemoveFilesManager {
public:
    /// Deletes the regular files directly inside `folder` older than `age`.
    static void RemoveFilesFromDirectory(boost::filesystem::path folder, std::chrono::minutes age);
    /// Deletes the old files directly inside each immediate subfolder (removing the subfolders
    /// left empty) and directly inside `folder`. Symbolic links are not followed.
    static void RemoveFilesFromDirectoryAndSubfolders(boost::filesystem::path folder, std::chrono::minutes age);
    /// Deletes one regular file older than `age`; true when it was deleted.
    static bool RemoveFile(boost::filesystem::path file, std::chrono::minutes age);
    /// Deletes the entry `name` (one plain file name) inside `folder`; true when it was deleted.
    static bool RemoveFile(boost::filesystem::path folder, std::string name);
    /// Removes the whole tree when the folder's own write time is at least `age` old; true when removed.
    static bool DeleteDirectory(boost::filesystem::path folder, std::chrono::hours age);
};

}  // namespace Korvel::Common
