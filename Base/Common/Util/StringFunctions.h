#pragma once

#include <cstdint>
#include <string>

/// UTF-8 to UTF-32; invalid sequences are skipped; never throws.
std::wstring StringToWstring(const std::string& text);
/// UTF-32 to UTF-8; invalid code points are skipped; never throws.
std::string WstringToStdString(const std::wstring& text);
/// UTF-8 to UTF-16 code units (surrogate pairs above U+FFFF); throws std::range_error on invalid UTF-8.
std::wstring StringToWstring_Deprecated(const std::string& text);
/// Code points to UTF-8; throws std::range_error on a value above U+10FFFF or a surrogate.
std::string WstringToUtf8_Deprecated(const std::wstring& text);

/// Copy with every byte passed through toupper.
std::string ToUpper(const std::string& text);
/// Whether the ToUpper forms are equal.
bool CompareICase(const std::string& left, const std::string& right);

/// Removes leading white space (space, \t, \n, \v, \f, \r) in place.
void ltrim(std::string& text);
/// Removes trailing white space in place.
void rtrim(std::string& text);
/// Removes leading and trailing white space in place.
void trim(std::string& text);
std::string ltrim_copy(std::string text);
std::string rtrim_copy(std::string text);
std::string trim_copy(std::string text);

/// True for a non-empty text other than "-" made only of digits and "-".
bool IsNumber(const std::string& text);
/// The part before the first "." (the whole text without one).
std::string RemoveDomainString(std::string&& text);
/// The text from the first `character` (included) to the end; the whole text without one.
std::string AfterFirst(std::string&& text, char character);
/// The leading run of digits and dots, without one trailing dot ("10.15.7 (19H2)" gives "10.15.7").
std::string FindRealVersion(const std::string& text);
/// Position of the count-th (overlapping) occurrence of `pattern`; npos when count is 0 or there are fewer.
std::size_t FindPositionNSubstring(const std::string& text, std::uint8_t count, const std::string& pattern);
/// Trims, drops one trailing ",", and wraps the text in "[" "]" where missing.
void CleanResponseCommandToJson(std::string& text);
/// Byte count of a size such as "1,5G", "12M", "100" (upper-case K, M, G only); 0 for "";
/// throws std::invalid_argument for a text that is not a number and std::out_of_range for a
/// size beyond 64 bits.
std::int64_t ParseSizeWithUnits(std::string text);
