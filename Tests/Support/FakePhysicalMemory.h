#pragma once

#include "Base/Common/Platform/IPhysicalMemory.h"

#include <map>
#include <mutex>

namespace Korvel::Testing {

/// A sparse memory image: bytes placed by the test, zeros elsewhere below `limit`; reads that
/// reach past `limit` fail like a refused mapping. Exists() answers whether $ROOT/dev/mem exists.
class FakePhysicalMemory : public Korvel::Common::Platform::IPhysicalMemory {
public:
    /// Places bytes at a physical address.
    void Place(std::uint64_t address, const std::vector<std::uint8_t>& bytes);
    /// First address that can no longer be read.
    std::uint64_t limit = 0x100000;
    /// Open() fails when set.
    bool refuseOpen = false;

    bool Exists() const override;
    int Open() override;
    std::optional<std::vector<std::uint8_t>> Read(int descriptor, std::uint64_t address, std::size_t length) override;
    void Close(int descriptor) override;
    /// Descriptors opened and not closed.
    int OpenCount() const;
    /// Number of reads asked for.
    std::size_t ReadCount() const;

private:
    mutable std::mutex _mutex;
    std::map<std::uint64_t, std::uint8_t> _bytes;
    int _open = 0;
    std::size_t _reads = 0;
};

}  // namespace Korvel::Testing
