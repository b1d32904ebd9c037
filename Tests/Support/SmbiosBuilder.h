#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Korvel::Testing {

/// Builds SMBIOS structure tables, 2.x entry points, agent buffers and dmidecode dump files.
class SmbiosBuilder {
public:
    using Bytes = std::vector<std::uint8_t>;

    explicit SmbiosBuilder(std::uint8_t major = 2, std::uint8_t minor = 7);

    /// Appends a structure: header (length = 4 + formatted size), formatted bytes, then the string
    /// set (two zeros when there are no strings).
    SmbiosBuilder& Add(std::uint8_t type, std::uint16_t handle, const Bytes& formatted,
                       const std::vector<std::string>& strings = {});
    /// Appends raw bytes to the table.
    SmbiosBuilder& AddRaw(const Bytes& bytes);

    /// The structure table.
    Bytes Table() const;
    /// The 31-byte "_SM_" entry point with valid checksums; the table length defaults to the table's.
    Bytes EntryPoint(std::uint32_t tableAddress = 0, std::optional<std::uint16_t> tableLength = std::nullopt) const;
    /// The agent's buffer: 16-byte header, then the table.
    Bytes Buffer() const;
    /// Base64 of Buffer().
    std::string Base64() const;
    /// A "dmidecode --dump-bin" file: the entry point at 0 (table address 0x20), the table at 0x20.
    Bytes DumpBin() const;

    /// Entry point 2.7 and the structures of types 0, 1, 17, 17 and 127.
    static SmbiosBuilder Typical();

private:
    std::uint8_t _major;
    std::uint8_t _minor;
    Bytes _table;
    unsigned _count = 0;
    std::uint16_t _largest = 0;
};

}  // namespace Korvel::Testing
