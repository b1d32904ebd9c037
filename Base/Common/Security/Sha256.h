#pragma once

#include <filesystem>
#include <string>

namespace Korvel::Common {

/// Lower-case hexadecimal SHA-256 of the file's bytes; empty when the file cannot be read.
std::string Sha256OfFile(const std::filesystem::path& file);
/// Lower-case hexadecimal SHA-256 of the bytes; empty when the digest cannot be computed.
std::string Sha256OfText(const std::string& text);

}  // namespace Korvel::Common
