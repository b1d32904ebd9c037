#include "Tests/Support/FakePhysicalMemory.h"

#include "Base/Common/Platform/Platform.h"

namespace Korvel::Testing {

void FakePhysicalMemory::Place(std::uint64_t address, const std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(_mutex);
    for (std::size_t i = 0; i < bytes.size(); ++i) _bytes[address + i] = bytes[i];
}

bool FakePhysicalMemory::Exists() const {
    std::error_code error;
    return std::filesystem::exists(Korvel::Common::Platform::SystemPath("/dev/mem"), error);
}

int FakePhysicalMemory::Open() {
    std::lock_guard lock(_mutex);
    if (refuseOpen) return -1;
    ++_open;
    return 3;
}

std::optional<std::vector<std::uint8_t>> FakePhysicalMemory::Read(int descriptor, std::uint64_t address,
                                                                  std::size_t length) {
    std::lock_guard lock(_mutex);
    ++_reads;
    if (descriptor < 0 || address + length > limit || address + length < address) return std::nullopt;
    std::vector<std::uint8_t> out(length, 0);
    for (auto it = _bytes.lower_bound(address); it != _bytes.end() && it->first < address + length; ++it) {
        out[it->first - address] = it->second;
    }
    return out;
}

void FakePhysicalMemory::Close(int descriptor) {
    std::lock_guard lock(_mutex);
    if (descriptor >= 0) --_open;
}

int FakePhysicalMemory::OpenCount() const {
    std::lock_guard lock(_mutex);
    return _open;
}

std::size_t FakePhysicalMemory::ReadCount() const {
    std::lock_guard lock(_mutex);
    return _reads;
}

}  // namespace Korvel::Testing
