#pragma once

#include "Base/Common/Platform/IPhysicalMemory.h"

namespace Korvel::Common::Platform::Host {

/// "/dev/mem" through open and mmap.
class HostPhysicalMemory : public IPhysicalMemory {
public:
    bool Exists() const override;
    int Open() override;
    std::optional<std::vector<std::uint8_t>> Read(int descriptor, std::uint64_t address, std::size_t length) override;
    void Close(int descriptor) override;
};

}  // namespace Korvel::Common::Platform::Host
