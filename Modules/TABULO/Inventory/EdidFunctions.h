#pragma once

// The decoder of a display's EDID base block, given as lower-case hexadecimal text without
// separators (digits 2k and 2k+1 are byte k).

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel::Tabulo {

/// One decoded 18-byte display descriptor.
struct Descriptor {
    /// Serial text (tags FE and FF), product name (tag FC), or anything else.
    enum class Kind { Serial, Name, Other };
    Kind kind = Kind::Other;
    /// The data bytes as characters, line feed and padding kept; empty for Other.
    wxString text;
};

/// The leading hexadecimal number of the text as stream input reads it; 0 when there is none,
/// 2147483647 for a larger value.
std::int32_t hex2num(const std::string& hex);
/// The descriptor of 36 hex digits (its tag at digits 6 and 7, its text from digit 10 on).
Descriptor getDescriptor(const std::string& hex);
/// The three-letter manufacturer code of the first four digits.
wxString getIDManufacturer(const std::string& hex);
/// The product code of four digits, high byte first; a shorter text as it stands.
wxString getProductCode(const std::string& hex);
/// "version.revision" of four digits, both in decimal.
wxString getEDIDVersion(const std::string& hex);
/// The text of the first name descriptor; empty when there is none.
wxString getName(const std::vector<Descriptor>& descriptors);
/// The text of the first serial descriptor, or else the decimal value of the serial-number field.
wxString getSerial(const std::vector<Descriptor>& descriptors, const std::string& serialField);
/// Seconds since the epoch of the first day of the month of the week and year of manufacture
/// (digits 1-2 the week, 3-4 the years since 1990), local standard time; 0 for a text shorter
/// than two digits.
std::int32_t getDate(const std::string& hex);

}  // namespace Korvel::Tabulo
