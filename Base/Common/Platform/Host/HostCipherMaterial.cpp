#include "Base/Common/Platform/Host/HostCipherMaterial.h"

#include "Base/Common/Platform/Platform.h"

#include <openssl/crypto.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace Korvel::Common::Platform::Host {

HostCipherMaterial::HostCipherMaterial(std::optional<std::filesystem::path> file) : _file(std::move(file)) {}

std::expected<CipherKeyMaterial, std::string> HostCipherMaterial::Load() const {
    std::filesystem::path file;
    if (_file) file = *_file;
#ifdef KORVEL_TEST_HOOKS
    else if (const char* setting = std::getenv(PATH_SETTING); setting != nullptr && *setting != '\0')
        file = setting;
#endif
    else
        file = SystemPath(DEFAULT_PATH);

    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return std::unexpected("cannot open " + file.string() + ": " + std::strerror(errno));
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return std::unexpected(file.string() + " is not a regular file");
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(descriptor);
        return std::unexpected(file.string() + " is accessible by other users");
    }
    unsigned char buffer[CipherKeyMaterial::PASSWORD_LENGTH + CipherKeyMaterial::SALT_LENGTH + 1];
    std::size_t length = 0;
    while (length < sizeof buffer) {
        const ssize_t count = ::read(descriptor, buffer + length, sizeof buffer - length);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        length += static_cast<std::size_t>(count);
    }
    ::close(descriptor);
    auto material = CipherKeyMaterial::FromBytes(std::string_view(reinterpret_cast<const char*>(buffer), length));
    OPENSSL_cleanse(buffer, sizeof buffer);
    if (!material) return std::unexpected(file.string() + " does not hold cipher material");
    return std::move(*material);
}

}  // namespace Korvel::Common::Platform::Host
