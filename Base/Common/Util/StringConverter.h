#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace Korvel::Common::Conversions {

/// Why a text did not convert to an integer.
enum class IntegerConversionErrors { None = 0, ExtraCharacters = 1, InvalidFormat = 2, OutOfRange = 3 };

/// Why a text did not convert to a floating-point number.
enum class FloatConversionErrors {
    None = 0,
    InvalidFormat = 1,
    OutOfRange = 2,
    ExtraCharacters = 3,
    InfiniteOrNaN = 4
};

/// Names of the integer conversion errors, for log messages.
struct IntegerConversionErrorSerializer {
    /// "None", "ExtraCharacters", "InvalidFormat", "OutOfRange"; "UnknownError" for any other value.
    static std::string Serialize(IntegerConversionErrors error);
};

/// Names of the floating-point conversion errors, for log messages.
struct FloatConversionErrorSerializer {
    /// "None", "InvalidFormat", "OutOfRange", "ExtraCharacters", "InfiniteOrNaN"; "UnknownError" otherwise.
    static std::string Serialize(FloatConversionErrors error);
};

/// Checked conversions of texts to numbers.
class StringConverter {
public:
    /// Trims white space and parses a decimal integer of type T (optional sign, leading zeros
    /// allowed). Unsigned types refuse a leading "-" and report every 64-bit conversion failure
    /// as InvalidFormat; signed types report a number beyond 64 bits as OutOfRange.
    template <typename T>
    static std::expected<T, IntegerConversionErrors> ParseInteger(const std::string& text);

    /// Trims white space and parses a float or double as std::stold does (decimal or hexadecimal,
    /// "inf", "nan"): InvalidFormat when nothing converts or the value is beyond long double,
    /// ExtraCharacters when text follows, InfiniteOrNaN, OutOfRange beyond T's finite range.
    template <typename T>
    static std::expected<T, FloatConversionErrors> ParseFloat(const std::string& text);

private:
    /// The long double of the trimmed text, checked in the order above except the range of T.
    static FloatConversionErrors ParseLongDouble(std::string_view text, long double& value);

    struct Wide {
        bool negative = false;
        std::uint64_t magnitude = 0;
    };
    /// Parses the trimmed text into sign and magnitude; the error when the text is not a number
    /// (InvalidFormat), does not fit 64 bits of the wanted signedness (OutOfRange), or has
    /// characters after the number (ExtraCharacters).
    static std::expected<Wide, IntegerConversionErrors> ParseWide(std::string_view text, bool isSigned);
};

template <typename T>
std::expected<T, IntegerConversionErrors> StringConverter::ParseInteger(const std::string& text) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>, "ParseInteger needs an integer type");
    constexpr bool isSigned = std::is_signed_v<T>;
    auto wide = ParseWide(text, isSigned);
    if (!wide) {
        if (!isSigned && wide.error() == IntegerConversionErrors::OutOfRange)
            return std::unexpected(IntegerConversionErrors::InvalidFormat);
        return std::unexpected(wide.error());
    }
    if constexpr (isSigned) {
        const auto limit = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
        if (wide->negative) {
            if (wide->magnitude > limit + 1) return std::unexpected(IntegerConversionErrors::OutOfRange);
            if (wide->magnitude == 0) return T{0};
            return static_cast<T>(-static_cast<T>(wide->magnitude - 1) - 1);
        }
        if (wide->magnitude > limit) return std::unexpected(IntegerConversionErrors::OutOfRange);
        return static_cast<T>(wide->magnitude);
    } else {
        if (wide->magnitude > std::numeric_limits<T>::max())
            return std::unexpected(IntegerConversionErrors::OutOfRange);
        return static_cast<T>(wide->magnitude);
    }
}

template <typename T>
std::expected<T, FloatConversionErrors> StringConverter::ParseFloat(const std::string& text) {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>, "ParseFloat needs float or double");
    long double value = 0;
    const auto error = ParseLongDouble(text, value);
    if (error != FloatConversionErrors::None) return std::unexpected(error);
    if (value < static_cast<long double>(std::numeric_limits<T>::lowest()) ||
        value > static_cast<long double>(std::numeric_limits<T>::max()))
        return std::unexpected(FloatConversionErrors::OutOfRange);
    return static_cast<T>(value);
}

}  // namespace Korvel::Common::Conversions
