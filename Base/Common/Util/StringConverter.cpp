#include "Base/Common/Util/StringConverter.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace Korvel::Common::Conversions {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string IntegerConversionErrorSerializer::Serialize(IntegerConversionErrors error) {
    switch (error) {
        case IntegerConversionErrors::None:
            return "None";
        case IntegerConversionErrors::ExtraCharacters:
            return "ExtraCharacters";
        case IntegerConversionErrors::InvalidFormat:
            return "InvalidFormat";
        case IntegerConversionErrors::OutOfRange:
            return "OutOfRange";
    }
    return "UnknownError";
}

std::string FloatConversionErrorSerializer::Serialize(FloatConversionErrors error) {
    switch (error) {
        case FloatConversionErrors::None:
            return "None";
        case FloatConversionErrors::InvalidFormat:
            return "InvalidFormat";
        case FloatConversionErrors::OutOfRange:
            return "OutOfRange";
        case FloatConversionErrors::ExtraCharacters:
            return "ExtraCharacters";
        case FloatConversionErrors::InfiniteOrNaN:
            return "InfiniteOrNaN";
    }
    return "UnknownError";
}

FloatConversionErrors StringConverter::ParseLongDouble(std::string_view text, long double& value) {
    const std::string trimmed(Trim(text));
    if (trimmed.empty()) return FloatConversionErrors::InvalidFormat;
    char* end = nullptr;
    errno = 0;
    value = std::strtold(trimmed.c_str(), &end);
    if (end == trimmed.c_str() || errno == ERANGE) return FloatConversionErrors::InvalidFormat;
    if (end != trimmed.c_str() + trimmed.size()) return FloatConversionErrors::ExtraCharacters;
    if (!std::isfinite(value)) return FloatConversionErrors::InfiniteOrNaN;
    return FloatConversionErrors::None;
}

std::expected<StringConverter::Wide, IntegerConversionErrors> StringConverter::ParseWide(std::string_view text,
                                                                                         bool isSigned) {
    text = Trim(text);
    if (!isSigned && !text.empty() && text.front() == '-')
        return std::unexpected(IntegerConversionErrors::InvalidFormat);

    Wide result;
    std::size_t position = 0;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        result.negative = text[position] == '-';
        ++position;
    }
    const std::size_t firstDigit = position;
    bool overflow = false;
    for (; position < text.size() && text[position] >= '0' && text[position] <= '9'; ++position) {
        const auto digit = static_cast<std::uint64_t>(text[position] - '0');
        if (result.magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
        if (!overflow) result.magnitude = result.magnitude * 10 + digit;
    }
    if (position == firstDigit) return std::unexpected(IntegerConversionErrors::InvalidFormat);

    const std::uint64_t limit = isSigned ? (result.negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1)
                                         : std::numeric_limits<std::uint64_t>::max();
    if (overflow || result.magnitude > limit) return std::unexpected(IntegerConversionErrors::OutOfRange);
    if (position != text.size()) return std::unexpected(IntegerConversionErrors::ExtraCharacters);
    // "-0" and, for unsigned types, "+N" are plain numbers.
    if (!isSigned) result.negative = false;
    return result;
}

}  // namespace Korvel::Common::Conversions
