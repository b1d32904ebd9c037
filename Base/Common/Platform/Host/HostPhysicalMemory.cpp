#include "Base/Common/Platform/Host/HostPhysicalMemory.h"

#include "Base/Common/Platform/Platform.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <system_error>

namespace Korvel::Common::Platform::Host {

bool HostPhysicalMemory::Exists() const {
    std::error_code error;
    return std::filesystem::exists(SystemPath("/dev/mem"), error);
}

int HostPhysicalMemory::Open() { return ::open(SystemPath("/dev/mem").c_str(), O_RDONLY | O_CLOEXEC); }

std::optional<std::vector<std::uint8_t>> HostPhysicalMemory::Read(int descriptor, std::uint64_t address,
                                                                  std::size_t length) {
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0 || length == 0) return std::nullopt;
    // A memory image in a regular file (a test root's "dev/mem") ends somewhere: a mapped page past
    // its end would fault on the copy instead of failing here.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return std::nullopt;
    if (S_ISREG(status.st_mode) && (address > static_cast<std::uint64_t>(status.st_size) ||
                                    length > static_cast<std::uint64_t>(status.st_size) - address))
        return std::nullopt;
    const std::uint64_t base = address - address % static_cast<std::uint64_t>(pageSize);
    const std::size_t span = static_cast<std::size_t>(address - base) + length;
    void* mapped = ::mmap(nullptr, span, PROT_READ, MAP_SHARED, descriptor, static_cast<off_t>(base));
    if (mapped == MAP_FAILED) return std::nullopt;
    std::vector<std::uint8_t> bytes(length);
    std::memcpy(bytes.data(), static_cast<const std::uint8_t*>(mapped) + (address - base), length);
    ::munmap(mapped, span);
    return bytes;
}

void HostPhysicalMemory::Close(int descriptor) {
    if (descriptor >= 0) ::close(descriptor);
}

}  // namespace Korvel::Common::Platform::Host
