// Text conversions and small text utilities.
#include "Base/Common/Util/StringFunctions.h"
#include "Base/Common/Util/Utf8Locale.h"
#include "Base/Common/Util/WxStringFunctions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

#include <langinfo.h>

namespace {

TEST(StringFunctions, IsNumber) {
    const struct {
        const char* text;
        bool number;
    } cases[] = {{"", false},   {"-", false},   {"-5", true},  {"5-", true},  {"--", true},
                 {"1-2", true}, {"1.5", false}, {"123", true}, {" 1", false}, {"a", false}};
    for (const auto& c : cases) EXPECT_EQ(IsNumber(c.text), c.number) << '"' << c.text << '"';
}

TEST(StringFunctions, SmallTextUtilities) {
    EXPECT_EQ(AfterFirst("key=value=x", '='), "=value=x");
    EXPECT_EQ(AfterFirst("novalue", '='), "novalue");
    EXPECT_EQ(RemoveDomainString("host.example.com"), "host");
    EXPECT_EQ(RemoveDomainString("host"), "host");
    EXPECT_EQ(FindRealVersion("10.15.7 (19H2)"), "10.15.7");
    EXPECT_EQ(FindRealVersion("1.2."), "1.2");
    EXPECT_EQ(FindRealVersion("v1.2"), "");
    EXPECT_EQ(ToUpper("abc\xc3\xa9z"), "ABC\xc3\xa9Z");
    EXPECT_TRUE(CompareICase("Korvel", "kORVEL"));
    EXPECT_FALSE(CompareICase("a", "b"));
}

TEST(StringFunctions, FindPositionNSubstring) {
    const struct {
        const char* text;
        unsigned count;
        const char* pattern;
        std::size_t position;
    } cases[] = {{"aaaa", 2, "aa", 1},
                 {"aaaa", 3, "aa", 2},
                 {"aaaa", 4, "aa", std::string::npos},
                 {"a.b.c", 1, ".", 1},
                 {"a.b.c", 2, ".", 3},
                 {"a.b.c", 0, ".", std::string::npos},
                 {"abc", 1, "x", std::string::npos}};
    for (const auto& c : cases)
        EXPECT_EQ(FindPositionNSubstring(c.text, static_cast<std::uint8_t>(c.count), c.pattern), c.position)
            << c.text << " " << c.count << " " << c.pattern;
}

TEST(StringFunctions, CleanResponseCommandToJson) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", "[]"},           {"  {\"a\":1},\n", "[{\"a\":1}]"},
                 {"[1,2],", "[1,2]"},  {" [1,2] ", "[1,2]"},
                 {"[1,2,]", "[1,2,]"}, {"{},{}", "[{},{}]"},
                 {",", "[]"}};
    for (const auto& c : cases) {
        std::string text = c.in;
        CleanResponseCommandToJson(text);
        EXPECT_EQ(text, c.out) << '"' << c.in << '"';
    }
}

TEST(StringFunctions, ParseSizeWithUnits) {
    const struct {
        const char* text;
        std::int64_t bytes;
    } cases[] = {{"", 0},           {"1,5G", 1610612736}, {"12k", 12}, {"100", 100},   {"2K", 2048},
                 {"1.5M", 1572864}, {"  7", 7},           {"3.9", 3},  {"-1K", -1024}, {"10GB", 10}};
    for (const auto& c : cases) EXPECT_EQ(ParseSizeWithUnits(c.text), c.bytes) << c.text;
    EXPECT_THROW(ParseSizeWithUnits("x"), std::invalid_argument);
    EXPECT_THROW(ParseSizeWithUnits("G"), std::invalid_argument);
    EXPECT_THROW(ParseSizeWithUnits("1e30G"), std::out_of_range);
}

TEST(StringFunctions, Trims) {
    std::string text = " \t\n\v\f\rword \r\n";
    std::string left = text, right = text;
    ltrim(left);
    rtrim(right);
    trim(text);
    EXPECT_EQ(left, "word \r\n");
    EXPECT_EQ(right, " \t\n\v\f\rword");
    EXPECT_EQ(text, "word");
    EXPECT_EQ(trim_copy("\xa0x\xa0"), "\xa0x\xa0");  // bytes from 0x80 up are not white space
    EXPECT_EQ(ltrim_copy("  a "), "a ");
    EXPECT_EQ(rtrim_copy("  a "), "  a");
}

TEST(StringFunctions, UnicodeConversions) {
    const std::string utf8 = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";  // a é € 😀
    EXPECT_EQ(StringToWstring(utf8), (std::wstring{L'a', 0xE9, 0x20AC, 0x1F600}));
    EXPECT_EQ(WstringToStdString(StringToWstring(utf8)), utf8);
    EXPECT_EQ(StringToWstring("a\xff"
                              "b"),
              L"ab");  // invalid sequences are skipped
    EXPECT_EQ(WstringToStdString(std::wstring{L'a', static_cast<wchar_t>(0x110000), L'b'}), "ab");

    EXPECT_EQ(StringToWstring_Deprecated(utf8), (std::wstring{L'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_THROW(StringToWstring_Deprecated("a\xff"), std::range_error);
    EXPECT_THROW(StringToWstring_Deprecated("\xc3"), std::range_error);
    EXPECT_THROW(StringToWstring_Deprecated("\xc0\xaf"), std::range_error);  // overlong
    EXPECT_EQ(WstringToUtf8_Deprecated(std::wstring{L'a', 0xE9, 0x1F600}), "a\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_THROW(WstringToUtf8_Deprecated(std::wstring{static_cast<wchar_t>(0xD800)}), std::range_error);
    EXPECT_THROW(WstringToUtf8_Deprecated(std::wstring{static_cast<wchar_t>(0x110000)}), std::range_error);
}

TEST(StringFunctions, WxConversions) {
    const wxString text = wxString::FromUTF8("caf\xc3\xa9");
    EXPECT_EQ(ToUtf8(text), "caf\xc3\xa9");
    wxString withNul = wxString::FromUTF8("ab");
    withNul += wxUniChar(0);
    withNul += "cd";
    EXPECT_EQ(ToUtf8(withNul), "ab");
    // The test main runs under C.UTF-8, whose multibyte encoding is UTF-8.
    std::setlocale(LC_ALL, "C.UTF-8");
    EXPECT_EQ(EncodeUtf8Characters("caf\xc3\xa9"), "caf\xc3\xa9");
    EXPECT_EQ(EncodeUtf8Characters(""), "");
}

// Restores the process's character type when a test has changed it.
struct CharacterTypeGuard {
    std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ~CharacterTypeGuard() { std::setlocale(LC_CTYPE, saved.c_str()); }
};

TEST(StringFunctions, ConversionInTheCLocaleKeepsTheTextItCannotConvert) {
    CharacterTypeGuard guard;
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    for (const std::string text : {"/Users/tester/Jos\xc3\xa9", "r\xc3\xa9sum\xc3\xa9.txt", ".\xc3\xb1u", "plain.txt"})
        EXPECT_EQ(EncodeUtf8Characters(text), text) << text;
    std::setlocale(LC_ALL, "C.UTF-8");
}

TEST(StringFunctions, UseUtf8LocaleTakesTheEnvironmentsUtf8LocaleElseCUtf8) {
    CharacterTypeGuard guard;
    const char* saved = std::getenv("LC_ALL");
    const std::string before = saved != nullptr ? saved : "";
    const std::pair<const char*, std::string> cases[] = {
        {"C", "C.UTF-8"}, {"POSIX", "C.UTF-8"}, {"no_SUCH.locale", "C.UTF-8"}, {"C.UTF-8", "C.UTF-8"}};
    for (const auto& [environment, expected] : cases) {
        setenv("LC_ALL", environment, 1);
        std::setlocale(LC_CTYPE, "C");
        EXPECT_EQ(Korvel::Common::UseUtf8Locale(), expected) << environment;
        EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8") << environment;
        EXPECT_EQ(EncodeUtf8Characters(".\xc3\xb1u"), ".\xc3\xb1u") << environment;
    }
    if (saved != nullptr)
        setenv("LC_ALL", before.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

}  // namespace
