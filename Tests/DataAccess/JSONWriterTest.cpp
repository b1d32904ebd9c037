#include "Base/Common/DataAccess/JSON.h"

#include <gtest/gtest.h>

#include <iostream>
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
        {1234567.0, "1.23457e+06"}, {0.5, "0.5"},     {40.712776, "40.7128"}, {3.0, "3"},
        {1000000.0, "1e+06"},       {1e20, "1e+20"},   {0.1234567, "0.123457"}, {-2.5, "-2.5"},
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
