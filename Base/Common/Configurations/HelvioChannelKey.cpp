#include "Base/Common/Configurations/HelvioChannelKey.h"

#include "Base/Common/Platform/Environment.h"
#include "Base/Common/Platform/Platform.h"

#include <openssl/crypto.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>

namespace Korvel::Common::Configurations {

std::filesystem::path HelvioChannelKey::File() {
#ifdef KORVEL_TEST_HOOKS
    if (const auto setting = Platform::EnvironmentVariable(PATH_SETTING); setting && !setting->empty()) return *setting;
#endif
    return Platform::SystemPath("/etc/Korvel/helvio-channel.key");
}

std::optional<std::string> HelvioChannelKey::Load() {
    const auto file = File();
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(descriptor);
        return std::nullopt;
    }
    std::string value(LENGTH + 1, '\0');
    std::size_t length = 0;
    while (length < value.size()) {
        const ssize_t count = ::read(descriptor, value.data() + length, value.size() - length);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        length += static_cast<std::size_t>(count);
    }
    ::close(descriptor);
    bool usable = length == LENGTH;
    for (std::size_t i = 0; usable && i < LENGTH; ++i) usable = std::isprint(static_cast<unsigned char>(value[i])) != 0;
    if (!usable) {
        OPENSSL_cleanse(value.data(), value.size());
        return std::nullopt;
    }
    value.resize(LENGTH);
    return value;
}

bool HelvioChannelKey::Matches(const std::string& presented) {
    auto expected = Load();
    if (!expected) return false;
    const bool equal = presented.size() == expected->size() &&
                       CRYPTO_memcmp(presented.data(), expected->data(), expected->size()) == 0;
    OPENSSL_cleanse(expected->data(), expected->size());
    return equal;
}

}  // namespace Korvel::Common::Configurations
