#include "Base/Common/Util/StringConverter.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

using Korvel::Common::Conversions::IntegerConversionErrors;
using Korvel::Common::Conversions::IntegerConversionErrorSerializer;
using Korvel::Common::Conversions::StringConverter;

using Expected = std::variant<long long, IntegerConversionErrors>;

template <typename T>
Expected Parse(const std::string& text) {
    const auto result = StringConverter::ParseInteger<T>(text);
    if (result) return static_cast<long long>(*result);
    return result.error();
}

struct Case {
    std::string text;
    Expected asInt;
    Expected asUnsigned;
    Expected asInt64;
};

constexpr auto Extra = IntegerConversionErrors::ExtraCharacters;
constexpr auto Invalid = IntegerConversionErrors::InvalidFormat;
constexpr auto Range = IntegerConversionErrors::OutOfRange;

TEST(ParseInteger, TableOfCases) {
    const std::vector<Case> cases{
        {"12", 12LL, 12LL, 12LL},
        {"  12 ", 12LL, 12LL, 12LL},
        {"\t007\n", 7LL, 7LL, 7LL},
        {"+5", 5LL, 5LL, 5LL},
        {"-1", -1LL, Invalid, -1LL},
        {"12x", Extra, Extra, Extra},
        {"12 3", Extra, Extra, Extra},
        {"", Invalid, Invalid, Invalid},
        {"   ", Invalid, Invalid, Invalid},
        {"-", Invalid, Invalid, Invalid},
        {"x1", Invalid, Invalid, Invalid},
        {"4294967296", Range, Range, 4294967296LL},
        {"4294967295", Range, 4294967295LL, 4294967295LL},
        {"2147483648", Range, 2147483648LL, 2147483648LL},
        {"-2147483648", -2147483648LL, Invalid, -2147483648LL},
        {"-2147483649", Range, Invalid, -2147483649LL},
        {"99999999999999999999", Range, Invalid, Range},
        {"9223372036854775807", Range, Range, 9223372036854775807LL},
        {"-9223372036854775808", Range, Invalid, static_cast<long long>(-9223372036854775807LL - 1)},
        {"9223372036854775808", Range, Range, Range},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Parse<int>(c.text), c.asInt) << "int '" << c.text << "'";
        EXPECT_EQ(Parse<unsigned>(c.text), c.asUnsigned) << "unsigned '" << c.text << "'";
        EXPECT_EQ(Parse<long long>(c.text), c.asInt64) << "long long '" << c.text << "'";
    }
}

TEST(ParseInteger, NarrowAndWideUnsignedTypes) {
    EXPECT_EQ(Parse<unsigned short>("65535"), Expected(65535LL));
    EXPECT_EQ(Parse<unsigned short>("65536"), Expected(Range));
    EXPECT_EQ(*StringConverter::ParseInteger<unsigned long long>("18446744073709551615"), 18446744073709551615ULL);
    EXPECT_EQ(StringConverter::ParseInteger<unsigned long long>("18446744073709551616").error(), Invalid);
}

TEST(IntegerConversionErrorSerializer, NamesEveryError) {
    EXPECT_EQ(IntegerConversionErrorSerializer::Serialize(IntegerConversionErrors::None), "None");
    EXPECT_EQ(IntegerConversionErrorSerializer::Serialize(Extra), "ExtraCharacters");
    EXPECT_EQ(IntegerConversionErrorSerializer::Serialize(Invalid), "InvalidFormat");
    EXPECT_EQ(IntegerConversionErrorSerializer::Serialize(Range), "OutOfRange");
    EXPECT_EQ(IntegerConversionErrorSerializer::Serialize(static_cast<IntegerConversionErrors>(9)), "UnknownError");
}

}  // namespace
