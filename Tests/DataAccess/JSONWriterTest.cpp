#include "Base/Common/DataAccess/JSON.h"

#include <gtest/gtest.h>

#include <iostream>
#include <limits>
#include <locale>

namespace {

using json::JSON;

struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(JSONWriterTest, FloatingValuesUseSixDigitsAndAPointInAnyLocale) {
    const std::locale previous = std::cout.getloc();
    std::cout.imbue(std::locale(std::locale::classic(), new CommaDecimal));
    const std::vector<std::pair<double, std::string>> cases{
        {1234567.0, "1.23457e+06"}, {0.5, "0.5"},       {40.712776, "40.7128"},  {3.0, "3"},
        {1000000.0, "1e+06"},       {1e20, "1e+20"},    {0.1234567, "0.123457"}, {-2.5, "-2.5"},
        {0.0001, "0.0001"},         {0.00001, "1e-05"},
    };
    for (const auto& [number, text] : cases) EXPECT_EQ(JSON(number).strUgly(), text);
    JSON value;
    value["n"] = 1234567.0;
    EXPECT_EQ(value.strUgly(), "{\"n\":1.23457e+06}");
    std::cout.imbue(previous);
    EXPECT_EQ(JSON(-9223372036854775807ll - 1).strUgly(), "-9223372036854775808");
}

TEST(JSONWriterTest, EscapingTable) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"\xe9", "\"\\u00e9\""},
        {"\x01", "\"\\u0001\""},
        {"\x1f", "\"\\u001f\""},
        {"\x7f/", "\"\x7f/\""},
        {"\xc3", "\"\\u00c3\""},
        {"\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xe2\x82\xac\xf0\x9f\x98\x80\""},
        {"\xe2\x82", "\"\\u00e2\\u0082\""},
        {"\xff\xa9", "\"\\u00ff\\u00a9\""},
        {"q\"b\\\b\t\n\f\r", "\"q\\\"b\\\\\\b\\t\\n\\f\\r\""},
    };
    for (const auto& [text, dumped] : cases) EXPECT_EQ(JSON(text).strUgly(), dumped);
}

// Only well-formed UTF-8 (RFC 3629) is copied; every byte of an ill-formed sequence is written as
// \u00xx, so a strict reader never refuses the document.
TEST(JSONWriterTest, IllFormedUtf8IsEscapedByteByByte) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"\xc0\xaf", "\"\\u00c0\\u00af\""},                        // overlong "/"
        {"\xc1\xbf", "\"\\u00c1\\u00bf\""},                        // overlong two-byte form
        {"\xe0\x80\xaf", "\"\\u00e0\\u0080\\u00af\""},             // overlong three-byte form
        {"\xf0\x80\x80\xaf", "\"\\u00f0\\u0080\\u0080\\u00af\""},  // overlong four-byte form
        {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},             // surrogate U+D800
        {"\xed\xbf\xbf", "\"\\u00ed\\u00bf\\u00bf\""},             // surrogate U+DFFF
        {"\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},  // U+110000
        {"\xf5\x80\x80\x80", "\"\\u00f5\\u0080\\u0080\\u0080\""},  // lead byte beyond Unicode
        {"\xc2\x80", "\"\xc2\x80\""},                              // U+0080
        {"\xe0\xa0\x80", "\"\xe0\xa0\x80\""},                      // U+0800
        {"\xed\x9f\xbf", "\"\xed\x9f\xbf\""},                      // U+D7FF
        {"\xee\x80\x80", "\"\xee\x80\x80\""},                      // U+E000
        {"\xf0\x90\x80\x80", "\"\xf0\x90\x80\x80\""},              // U+10000
        {"\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},              // U+10FFFF
        {"a\xed\xa0\x80\xc3\xa9", "\"a\\u00ed\\u00a0\\u0080\xc3\xa9\""},
    };
    for (const auto& [text, dumped] : cases) EXPECT_EQ(JSON(text).strUgly(), dumped) << dumped;
}

TEST(JSONWriterTest, NonFiniteFloatingValuesAreNull) {
    JSON value;
    value["a"] = std::numeric_limits<double>::quiet_NaN();
    value["b"] = std::numeric_limits<double>::infinity();
    value["c"] = -std::numeric_limits<double>::infinity();
    value["d"] = 0.5;
    EXPECT_EQ(value.strUgly(), "{\"a\":null,\"b\":null,\"c\":null,\"d\":0.5}");
}

TEST(JSONWriterTest, KeysAreWrittenRaw) {
    JSON value;
    value["b"] = 1;
    value["a"] = 2;
    value["B"] = 3;
    value["q\"\x01"] = 4;
    EXPECT_EQ(value.strUgly(), "{\"B\":3,\"a\":2,\"b\":1,\"q\"\x01\":4}");
}

TEST(JSONWriterTest, IndentedForm) {
    JSON value;
    value["a"] = 1;
    value["list"].append(1);
    value["list"].append(2);
    value["sub"]["x"] = true;
    EXPECT_EQ(value.dump(1, "  ", "\n"),
              "{\n  \"a\" : 1,\n  \"list\" : [1, 2],\n  \"sub\" : {\n    \"x\" : true\n  }\n}");
    EXPECT_EQ(JSON::Make(JSON::Class::Object).strUgly(), "{}");
    EXPECT_EQ(json::Array().strUgly(), "[]");
    EXPECT_EQ(JSON().strUgly(), "null");
    EXPECT_EQ(JSON(false).strUgly(), "false");
}

}  // namespace
