#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Korvel::Common {

/// Lower-case hexadecimal SHA-256 of the file's bytes; empty when the file cannot be read.
std::string Sha256OfFile(const std::filesystem::path& file);
/// Lower-case hexadecimal SHA-256 of the bytes; empty when the digest cannot be computed.
std::string Sha256OfText(const std::string& text);
/// The text as a SHA-256 digest in lower case when it is exactly 64 hexadecimal digits; none otherwise.
std::optional<std::string> Sha256FromHex(const std::string& text);

}  // namespace Korvel::Common
