#include "Base/Common/Platform/Host/HostMessageQueueObjects.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Korvel::Common::Platform::Host {

std::filesystem::path HostMessageQueueObjects::ObjectPath(const std::string& queueName) {
#if defined(__APPLE__)
    return std::filesystem::path("/tmp/boost_interprocess") / queueName;
#else
    return std::filesystem::path("/dev/shm") / queueName;
#endif
}

bool HostMessageQueueObjects::Exists(const std::string& queueName) const {
    if (queueName.empty() || queueName.find('/') != std::string::npos) return false;
    std::error_code error;
    return std::filesystem::exists(ObjectPath(queueName), error) && !error;
}

std::optional<MessageQueueOwner> HostMessageQueueObjects::Owner(const std::string& queueName) const {
    if (queueName.empty() || queueName.find('/') != std::string::npos) return std::nullopt;
    struct stat info {};
    if (::lstat(ObjectPath(queueName).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return MessageQueueOwner{static_cast<std::uint32_t>(info.st_uid), static_cast<std::uint32_t>(info.st_mode & 07777)};
}

bool HostMessageQueueObjects::HandTo(const std::string& queueName, std::uint32_t uid) {
    if (queueName.empty() || queueName.find('/') != std::string::npos) return false;
    // Opened without following a link, and changed through the descriptor, so the object checked
    // is the object changed.
    const int fd = ::open(ObjectPath(queueName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool done = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fchmod(fd, 0600) == 0 &&
                ::fchown(fd, static_cast<uid_t>(uid), static_cast<gid_t>(-1)) == 0;
    ::close(fd);
    return done;
}

}  // namespace Korvel::Common::Platform::Host
