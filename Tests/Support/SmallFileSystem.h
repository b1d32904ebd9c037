#pragma once

#include <cstddef>
#include <filesystem>

namespace Korvel::Testing {

/// A small tmpfs of the test's own mounted over a folder (the tests run as root), to be filled up as
/// a full disk would be and freed again. The folder keeps its mode; what it held before is hidden
/// while the file system is mounted. Unmounted when the object goes.
class SmallFileSystem {
public:
    /// Mounts a tmpfs of `bytes` over `folder` (created when missing); throws std::runtime_error
    /// when the mount fails.
    SmallFileSystem(std::filesystem::path folder, std::size_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    /// Writes a filler file until the file system takes no byte more.
    void Fill();
    /// Removes the filler file: the space is back.
    void Free();
    /// The folder the file system is mounted over.
    const std::filesystem::path& Folder() const { return _folder; }

private:
    std::filesystem::path _folder;
    std::filesystem::path _filler;
};

}  // namespace Korvel::Testing
