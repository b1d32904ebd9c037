#include "Base/Common/Util/StringConverter.h"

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
        case IntegerConversionErrors::None: return "None";
        case IntegerConversionErrors::ExtraCharacters: return "ExtraCharacters";
        case IntegerConversionErrors::InvalidFormat: return "InvalidFormat";
        case IntegerConversionErrors::OutOfRange: return "OutOfRange";
    }
    return "UnknownError";
}

std::expected<StringConverter::Wide, IntegerConversionErrors> StringConverter::ParseWide(std::string_view text,
                                                                                         bool isSigned) {
    text = Trim(text);
    if (!isSigned && !text.empty() && text.front() == '-') return std::unexpected(IntegerConversionErrors::InvalidFormat);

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
