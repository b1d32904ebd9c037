#pragma once

#include <string>
#include <string_view>

/// Standard Base64 (RFC 4648) with "=" padding and no line breaks.
std::string Base64Encode(const std::string& bytes);
/// Decodes groups of four characters; stops at the first "=" or non-alphabet character. A last
/// group of two or three characters gives one or two bytes.
std::string Base64Decode(std::string_view text);
/// True when the whole text is standard padded Base64: groups of four alphabet characters, the
/// last group ending in at most two "="; the empty text counts.
bool IsBase64(std::string_view text);
