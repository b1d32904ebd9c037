#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Korvel::Common::IO::HTTP {

/// Reads "filename=" and "size=" from a Content-Disposition value by plain text search.
class HttpContentDispositionProcessor {
public:
    /// The text after "<key>=" up to the next ";", trimmed and without double quotes.
    static std::optional<std::string> GetValue(std::string_view header, std::string_view key);
    /// GetValue(header, "filename").
    static std::optional<std::string> GetFileName(std::string_view header);
    /// The leading decimal number of "size="; nothing when absent, empty or not a number.
    static std::optional<std::uint64_t> GetFileSize(std::string_view header);
    /// Decodes an encoded word "=?charset?B?<base64>?="; bytes other than letters, digits and "." become "_".
    static std::string GetReadableFilename(const std::string& name);
};

}  // namespace Korvel::Common::IO::HTTP
