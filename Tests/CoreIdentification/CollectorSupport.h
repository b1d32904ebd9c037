#pragma once

#include "Base/Common/IdentificationSystem/SmBios/SmBios.h"
#include "Tests/Support/AppleSmBiosService.h"
#include "Tests/Support/DataBaseTestSupport.h"
#include "Tests/Support/Fixtures.h"
#include "Tests/Support/LogLines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Korvel::Testing {

/// The formatted area of one SMBIOS structure (what SmbiosBuilder::Add takes: the bytes after the
/// 4-byte header), with fields written little-endian at their offsets from the structure's start.
class FormattedArea {
public:
    /// `length`: the structure's formatted length, header included.
    explicit FormattedArea(std::size_t length) : _bytes(length - 4, 0) {}
    FormattedArea& Byte(std::size_t offset, std::uint8_t value) { return Put(offset, value, 1); }
    FormattedArea& Word(std::size_t offset, std::uint16_t value) { return Put(offset, value, 2); }
    FormattedArea& DWord(std::size_t offset, std::uint32_t value) { return Put(offset, value, 4); }
    FormattedArea& QWord(std::size_t offset, std::uint64_t value) { return Put(offset, value, 8); }
    operator SmbiosBuilder::Bytes() const { return _bytes; }

private:
    FormattedArea& Put(std::size_t offset, std::uint64_t value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) _bytes.at(offset - 4 + i) = static_cast<std::uint8_t>(value >> (8 * i));
        return *this;
    }
    SmbiosBuilder::Bytes _bytes;
};

/// Serves the builder's table as this machine's firmware table and loads it (a valid table).
inline std::shared_ptr<Korvel::Common::SmBios> LoadTable(TestRoot& root, const SmbiosBuilder& builder) {
    ServeAppleSmBios(root, builder);
    auto smbios = std::make_shared<Korvel::Common::SmBios>();
    EXPECT_TRUE(smbios->IsValid());
    return smbios;
}

/// Messages of the root's log lines that contain `needle`, with their levels ("ERR: text").
inline std::vector<std::string> LoggedLines(const TestRoot& root, const std::string& needle) {
    std::vector<std::string> lines;
    for (const auto& line : FindLogLines(root.LogFile(), needle)) lines.push_back(line.level + ": " + line.message);
    return lines;
}

}  // namespace Korvel::Testing
