#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Korvel::Common {
class SmBios;
}

namespace Korvel::CORE::HardwareHash {

/// The SMBIOS system UUID as text.
class UuidLoader {
public:
    /// The UUID is read from this SMBIOS version on (2.1).
    static constexpr std::uint32_t MIN_VERSION = 0x0201;

    explicit UuidLoader(std::shared_ptr<Common::SmBios> smbios);

    /// The 36-character 8-4-4-4-12 form in upper case, the first three fields as little-endian
    /// numbers; "" without a system structure, below MIN_VERSION, or when the structure is too
    /// short to hold the 16 bytes.
    std::string GetUUID() const;

private:
    std::shared_ptr<Common::SmBios> _smbios;
    std::uint32_t _minVersion = MIN_VERSION;
};

}  // namespace Korvel::CORE::HardwareHash
