#include "Base/Common/DataAccess/JSON.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace {

using json::JSON;
using Class = JSON::Class;

// Captures what the parser writes to stderr.
class JSONParserTest : public testing::Test {
protected:
    void SetUp() override { _previous = std::cerr.rdbuf(_errors.rdbuf()); }
    void TearDown() override { std::cerr.rdbuf(_previous); }
    std::string Errors() {
        std::string text = _errors.str();
        _errors.str("");
        return text;
    }

private:
    std::ostringstream _errors;
    std::streambuf* _previous = nullptr;
};

TEST_F(JSONParserTest, ObjectsComeOutInKeyOrder) {
    const JSON value = JSON::Load("{\"b\":1,\"a\":[true,null,\"x\"]}");
    EXPECT_EQ(value.strUgly(), "{\"a\":[true,null,\"x\"],\"b\":1}");
    EXPECT_EQ(JSON::Load(" {\n\t\"k\" : { } , \"l\" : [ ] , \"k\" : 2 }  trailing").strUgly(), "{\"k\":2,\"l\":[]}");
    EXPECT_EQ(Errors(), "");
}

TEST_F(JSONParserTest, NumbersKeepTheirKinds) {
    const JSON value = JSON::Load("[1.5e2, 2E-1, 12, 7,-3, 1.25,2e+3]");
    const auto& items = value.ArrayRange();
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0].JSONType(), Class::Floating);
    EXPECT_DOUBLE_EQ(items[0].ToFloat(), 150.0);
    EXPECT_EQ(items[1].JSONType(), Class::Floating);
    EXPECT_DOUBLE_EQ(items[1].ToFloat(), 0.2);
    EXPECT_EQ(items[2].JSONType(), Class::Integral);
    EXPECT_EQ(items[2].ToInt(), 12);
    EXPECT_EQ(items[3].ToInt(), 7);
    EXPECT_EQ(items[4].ToInt(), -3);
    EXPECT_DOUBLE_EQ(items[5].ToFloat(), 1.25);
    EXPECT_DOUBLE_EQ(items[6].ToFloat(), 2000.0);
    EXPECT_EQ(JSON::Load("9223372036854775807").ToInt(), 9223372036854775807);
}

TEST_F(JSONParserTest, StringEscapes) {
    const JSON value = JSON::Load(R"(["\u00e9", "a\"b\\c\/d", "\b\f\n\r\t", "x\qy", "caf)"
                                  "\xc3\xa9"
                                  R"("])");
    const auto& items = value.ArrayRange();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].strUgly(), "\"\\\\u00e9\"");  // six characters kept, the backslash escaped on output
    EXPECT_EQ(items[0].ToString(), "\\\\u00e9");
    EXPECT_EQ(items[1].ToString(), "a\\\"b\\\\c/d");
    EXPECT_EQ(items[2].ToString(), "\\b\\f\\n\\r\\t");
    EXPECT_EQ(items[3].ToString(), "x\\\\y");
    EXPECT_EQ(items[4].ToString(), "caf\xc3\xa9");
    EXPECT_EQ(Errors(), "");
}

TEST_F(JSONParserTest, MalformedTextIsReportedAndNeverReadPastTheEnd) {
    struct Case {
        std::string text;
        std::string dumped;
        std::string error;
    };
    const std::vector<Case> cases{
        {"[1,2", "[]", "ERROR: Array: Expected ',' or ']', found ''\n"},
        {"[1,true;", "[]", "ERROR: Array: Expected ',' or ']', found ';'\n"},
        {"\"abc", "\"abc\"", ""},
        {"\"abc\\", "\"abc\"", ""},
        {"\"ab\\u00", "\"ab\\\\u00\"", ""},
        {"\"\\u00zz\"", "\"\"", "ERROR: String: Expected hex character in unicode escape, found 'z'\n"},
        {"tru", "null", "ERROR: Bool: Expected 'true' or 'false', found 'tru'\n"},
        {"fals", "null", "ERROR: Bool: Expected 'true' or 'false', found 'fals'\n"},
        {"nul", "null", "ERROR: Null: Expected 'null', found 'nul'\n"},
        {"@", "null", "ERROR: Parse: Unknown starting character '@'\n"},
        {"{\"a\" 1}", "{}", "Error: Object: Expected colon, found '1'\n"},
        {"{\"a\":1 \"b\":2}", "{\"a\":1}", "ERROR: Object: Expected comma, found '\"'\n"},
        {"{\"a\":1", "{\"a\":1}", "ERROR: Object: Expected comma, found ''\n"},
        {"12x", "null", "ERROR: Number: unexpected character 'x'\n"},
        {"1e5x", "null", "ERROR: Number: Expected a number for exponent, found 'x'\n"},
    };
    for (const auto& c : cases) {
        // Copy into an exactly sized buffer so a read past the end would show under sanitizers.
        const std::string text(c.text.begin(), c.text.end());
        EXPECT_EQ(JSON::Load(text).strUgly(), c.dumped) << c.text;
        EXPECT_EQ(Errors(), c.error) << c.text;
    }
}

TEST_F(JSONParserTest, NumbersThatDoNotConvertThrow) {
    EXPECT_THROW(JSON::Load("-"), std::invalid_argument);
    EXPECT_THROW(JSON::Load("[-,1]"), std::invalid_argument);
    EXPECT_THROW(JSON::Load("12345678901234567890"), std::out_of_range);
}

TEST_F(JSONParserTest, DeepNestingStopsAtTheLimit) {
    const std::string deep(100000, '[');
    const JSON value = JSON::Load(deep);
    EXPECT_NE(Errors().find("ERROR: depth"), std::string::npos);
    int depth = 0;
    const JSON* current = &value;
    while (current->JSONType() == Class::Array && current->size() == 1) {
        current = &current->ArrayRange()[0];
        ++depth;
    }
    EXPECT_TRUE(current->IsNull());
    EXPECT_EQ(depth, JSON::MAX_PARSE_DEPTH);

    std::string objects;
    for (int i = 0; i < 1000; ++i) objects += "{\"k\":";
    EXPECT_NE(JSON::Load(objects).JSONType(), Class::Null);
    EXPECT_NE(Errors().find("ERROR: depth"), std::string::npos);

    std::string fine(JSON::MAX_PARSE_DEPTH, '[');
    fine += std::string(JSON::MAX_PARSE_DEPTH, ']');
    EXPECT_EQ(JSON::Load(fine).strUgly(), fine);
    EXPECT_EQ(Errors(), "");
}

}  // namespace
