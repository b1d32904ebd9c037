#pragma once

#include <boost/filesystem/path.hpp>

#include <string>

namespace Korvel::Common {

/// Writes one zip archive (deflate, no dates) of a whole folder tree. Symbolic links are never
/// followed or archived: only real files and folders inside the tree go in.
class FolderCompressor {
public:
    /// Archives the tree of `folder` into `zipPath` (replaced when it exists); true when every
    /// entry is in and the archive closed without error. A failed archive stays as far as written.
    static bool CompressFolder(const boost::filesystem::path& folder, const std::string& zipPath);
    /// Adds every folder and regular file below `directory` to the open archive (a minizip
    /// zipFile), named relative to `base`; false on the first entry that cannot be added.
    static bool AddDirectoryToZip(void* zip, const boost::filesystem::path& directory,
                                  const boost::filesystem::path& base);
    /// Adds one file to the open archive under `entryName`; true on success.
    static bool AddFileToZip(void* zip, const std::string& filePath, const std::string& entryName);
};

}  // namespace Korvel::Common
