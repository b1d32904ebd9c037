#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Probe {

/// The SMBIOS 2.x table of a "dmidecode --dump-bin" file: its 31-byte entry point and the table it
/// points at, with the structures walked once.
struct SmBiosTable {
    std::vector<std::uint8_t> entryPoint;
    std::vector<std::uint8_t> table;
    std::uint16_t structureCount = 0;
    std::uint16_t largestStructure = 0;
};

/// Where the physical-memory image puts the entry point (in the legacy range the firmware scan
/// walks) and the table right after it; the image's size ends the legacy range.
constexpr std::uint64_t IMAGE_ENTRY_POINT = 0xF0000;
constexpr std::uint64_t IMAGE_TABLE = IMAGE_ENTRY_POINT + 0x20;
constexpr std::uint64_t IMAGE_SIZE = 0x100000;

/// Reads a dump file (2.x entry point at 0, table at the entry point's address); none, with a
/// message in `error`, for a file that is not one.
std::optional<SmBiosTable> ReadDump(const std::string& file, std::string& error);

/// Walks the table's structures up to the end-of-table structure (or the table's end), counting
/// them and the largest one (formatted area and strings); false when a structure is cut.
bool WalkTable(SmBiosTable& smbios);

/// Every serial-number string of the system, baseboard, chassis and processor structures becomes
/// `serial` (a structure without one gets it as a new string); the table is rebuilt.
void ReplaceSerials(SmBiosTable& smbios, const std::string& serial);

/// Sets the entry point's table length, address, count and largest structure, and both checksums.
void SealEntryPoint(SmBiosTable& smbios, std::uint32_t tableAddress);

/// A 2.x entry point for a table of these versions (a read-back table has none of its own).
std::vector<std::uint8_t> EntryPointFor(std::uint8_t major, std::uint8_t minor);

}  // namespace Korvel::Probe
