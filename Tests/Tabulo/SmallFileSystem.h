#pragma once

// A small tmpfs of the test's own, mounted on a folder of the test root (CI runs as root): a file
// system that fills up, or another file system than the folder's neighbours (a rename out of it
// gives EXDEV). Unmounted when the object goes, before the test root is removed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

namespace Korvel::Testing {

class SmallFileSystem {
public:
    /// Mounts a tmpfs of `bytes` on `folder` (created when missing) with the folder's own mode, so
    /// that the layout keeps the permissions the product gave it.
    SmallFileSystem(const std::filesystem::path& folder, std::size_t bytes) : _folder(folder) {
        std::filesystem::create_directories(folder);
        struct stat status {};
        EXPECT_EQ(::stat(folder.c_str(), &status), 0) << std::strerror(errno);
        std::ostringstream options;
        options << "size=" << bytes << ",mode=" << std::oct << (status.st_mode & 07777);
        _mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.str().c_str()) == 0;
        EXPECT_TRUE(_mounted) << "mount tmpfs on " << folder << ": " << std::strerror(errno);
    }
    ~SmallFileSystem() { Unmount(); }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return _mounted; }
    /// Writes a filler file until the file system has no byte left.
    void Fill() const {
        const int descriptor = ::open((_folder / ".filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(descriptor, 0) << std::strerror(errno);
        const std::string block(4096, 'x');
        while (::write(descriptor, block.data(), block.size()) > 0) {
        }
        while (::write(descriptor, block.data(), 1) > 0) {
        }
        ::close(descriptor);
    }
    /// Removes the filler: the file system has room again.
    void Free() const { std::filesystem::remove(_folder / ".filler"); }
    /// Unmounts (also when files are still open below the folder); the folder's own content shows again.
    void Unmount() {
        if (_mounted) {
            EXPECT_EQ(::umount2(_folder.c_str(), MNT_DETACH), 0) << std::strerror(errno);
        }
        _mounted = false;
    }

private:
    std::filesystem::path _folder;
    bool _mounted = false;
};

}  // namespace Korvel::Testing
