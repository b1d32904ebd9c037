#include "Tests/Support/SmallFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Korvel::Testing {

SmallFileSystem::SmallFileSystem(std::filesystem::path folder, std::size_t bytes)
    : _folder(std::move(folder)), _filler(_folder / ".filler") {
    std::filesystem::create_directories(_folder);
    struct stat status {};
    if (::stat(_folder.c_str(), &status) != 0)
        throw std::runtime_error("cannot stat " + _folder.string() + ": " + std::strerror(errno));
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(status.st_mode & 07777));
    const std::string options = "size=" + std::to_string(bytes) + ",mode=" + mode +
                                ",uid=" + std::to_string(status.st_uid) + ",gid=" + std::to_string(status.st_gid);
    if (::mount("tmpfs", _folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        throw std::runtime_error("cannot mount a tmpfs over " + _folder.string() + ": " + std::strerror(errno));
}

SmallFileSystem::~SmallFileSystem() {
    // Detached: a descriptor the code under test still holds does not keep the mount.
    (void)::umount2(_folder.c_str(), MNT_DETACH);
}

void SmallFileSystem::Fill() {
    const int fd = ::open(_filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + _filler.string() + ": " + std::strerror(errno));
    // Large pieces first, then single bytes for what is left of the last page.
    const std::vector<char> block(64 * 1024, 'f');
    for (std::size_t piece : {block.size(), std::size_t{1}}) {
        for (;;) {
            const ssize_t written = ::write(fd, block.data(), piece);
            if (written <= 0) break;
        }
    }
    ::close(fd);
}

void SmallFileSystem::Free() { std::filesystem::remove(_filler); }

}  // namespace Korvel::Testing
