#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Common {

/// True when the bytes sum to 0 modulo 256.
bool checksum(const unsigned char* bytes, std::size_t length);
/// The sum of `count` bytes modulo 256.
unsigned char checksum8(const unsigned char* bytes, unsigned char count);

/// Reads the SMBIOS table from firmware memory through the physical-memory device.
class SmBiosUnix {
public:
    /// Scan length above the address dmidecode reports on EFI systems.
    static constexpr std::uint64_t EFI_SCAN_LENGTH = 64 * 1024;

    SmBiosUnix() = default;
    /// The SMBIOS buffer (16-byte header and table), or none.
    std::optional<std::vector<std::uint8_t>> GetSystemFirmwareTable();
    /// Versions of the last table found (0 before).
    std::uint8_t GetMajorVersion() const { return _major; }
    std::uint8_t GetMinorVersion() const { return _minor; }

    /// The number after the first "0x" of dmidecode's "Table at" line: hexadecimal digits up to the
    /// first other character; none without digits or beyond 64 bits.
    static std::optional<std::uint64_t> ParseTableAddress(const std::string& text);

private:
    std::uint8_t _major = 0;
    std::uint8_t _minor = 0;
};

}  // namespace Korvel::Common
