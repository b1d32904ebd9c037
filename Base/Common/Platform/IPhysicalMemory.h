#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Korvel::Common::Platform {

/// The physical-memory device ("/dev/mem"), read only.
class IPhysicalMemory {
public:
    virtual ~IPhysicalMemory() = default;
    /// Whether the device exists.
    virtual bool Exists() const = 0;
    /// Opens the device read-only: a descriptor, or -1.
    virtual int Open() = 0;
    /// A copy of `length` bytes at a physical address (mapped page-aligned); none when the mapping fails.
    virtual std::optional<std::vector<std::uint8_t>> Read(int descriptor, std::uint64_t address,
                                                          std::size_t length) = 0;
    /// Closes a descriptor from Open.
    virtual void Close(int descriptor) = 0;
};

}  // namespace Korvel::Common::Platform
