#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel::Common {

/// Readers of Base64 data elements of system property lists.
class Base64Coder {
public:
    /// Trims white space, removes every tab, line feed and blank inside, then decodes as
    /// Base64Decode does.
    static std::vector<unsigned char> DecodeBytes(std::string text);
    /// Decoded bytes split at every non-printable byte (each ends a string, even an empty one);
    /// a non-empty last string is kept.
    static std::vector<std::string> DecodeStringBytes(const std::string& text);
    /// The decoded bytes (zero-padded to 8) read as a little-endian 64-bit integer.
    static std::int64_t DecodeInteger(const std::string& text);
};

}  // namespace Korvel::Common
