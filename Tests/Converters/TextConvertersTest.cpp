#include "Base/Common/Util/CharacterConverter.h"
#include "Base/Common/Util/EndianParser.h"
#include "Base/Common/Util/Logger.h"
#include "Base/Common/Util/MessageSerializer.h"
#include "Base/Common/Util/StringDistanceCalculator.h"
#include "Base/Common/Util/StringTokenExtractor.h"

#include "Tests/Support/LogLines.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>

using namespace Korvel::Common;

namespace {

TEST(CharacterConverter, FoldsAndReplaces) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"\xC3\x91"
         "and\xC3\xBA",
         "Nandu"},
        {"Pe\xC3\xB1"
         "a",
         "Pena"},
        {"O'Brien", "O_Brien"},
        {"\xC3\xA0", "_"},
        {"\xA4", "n"},
        {"\xC2\xA1", "a"},
        {"\xFF", "_"},
        {"ab\xC3", "ab_"},
        {"ab\xC2", "ab_"},
        {"\xC3"
         "A",
         "_A"},
        {"plain ASCII 123", "plain ASCII 123"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(CharacterConverter::ChangeSpecialCharacter(in), out) << in;
    EXPECT_EQ(std::string("\xC3\x91"
                          "and\xC3\xBA")
                  .size(),
              7u);
}

TEST(CharacterConverter, LoneLeadByteAtEndIsNotReadPast) {
    // The string's storage holds a valid second byte right after the view's end.
    const std::string storage = "x\xC3\xB1";
    const std::string cut = storage.substr(0, 2);
    EXPECT_EQ(CharacterConverter::ChangeSpecialCharacter(cut), "x_");
}

TEST(MessageSerializer, JsonToTreeAndBack) {
    Korvel::Testing::TestRoot root;
    Logger::GetInstance()->SetLogFileName();
    MessageSerializer serializer;
    auto tree = serializer.JsonStrToPtree(R"({"a":[1,2]})");
    const auto& a = tree.get_child("a");
    ASSERT_EQ(a.size(), 2u);
    auto it = a.begin();
    EXPECT_EQ(it->first, "");
    EXPECT_EQ(it->second.data(), "1");
    EXPECT_EQ((++it)->second.data(), "2");

    EXPECT_TRUE(serializer.JsonStrToPtree("{").empty());
    auto lines = Korvel::Testing::FindLogLines(root.LogFile(), "Cannot convert to ptree");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "ERR");

    EXPECT_TRUE(serializer.PtreetoNlohmannJson({}).is_null());
    boost::property_tree::ptree leaf;
    leaf.put_value("v");
    EXPECT_TRUE(serializer.PtreetoNlohmannJson(leaf).is_null());
    boost::property_tree::ptree one;
    one.put("a", 1);
    EXPECT_EQ(serializer.PtreetoNlohmannJson(one), nlohmann::json({{"a", "1"}}));
}

TEST(StringDistanceCalculator, DistanceAndSimilarity) {
    StringDistanceCalculator calc;
    EXPECT_EQ(calc.GetLevenshteinDistance("kitten", "sitting"), 3u);
    EXPECT_EQ(calc.GetLevenshteinDistance("sitting", "kitten"), 3u);
    EXPECT_EQ(calc.GetLevenshteinDistance("", "abc"), 3u);
    EXPECT_EQ(calc.GetLevenshteinDistance("abc", ""), 3u);
    EXPECT_EQ(calc.GetLevenshteinDistance("Abc", "abc"), 1u);
    EXPECT_NEAR(calc.CalculateSimilarityScore("kitten", "sitting"), 57.142857, 1e-5);
    EXPECT_DOUBLE_EQ(calc.CalculateSimilarityScore("", ""), 100.0);
    EXPECT_DOUBLE_EQ(calc.CalculateSimilarityScore("same", "same"), 100.0);
}

TEST(StringDistanceCalculator, LongTextsInSmallMemory) {
    // A full matrix of two 20,000-byte texts would take 3.2 GB.
    StringDistanceCalculator calc;
    std::string a(20000, 'a');
    std::string b = a;
    b[100] = 'b';
    b += "cc";
    EXPECT_EQ(calc.GetLevenshteinDistance(a, b), 3u);
}

TEST(StringTokenExtractor, ExtractsTrimmedText) {
    StringTokenExtractor extractor;
    EXPECT_EQ(extractor.ExtractBetweenTokens("id=[ 42 ];", "[", "]"), "42");
    EXPECT_EQ(extractor.ExtractBetweenTokens("id=[ 42 ;", "[", "]"), "");
    EXPECT_EQ(extractor.ExtractBetweenTokens("id= 42 ];", "[", "]"), "");
    EXPECT_EQ(extractor.ExtractBetweenTokens("x|a b|y|", "|"), "a b");
}

TEST(EndianParser, SwapsOnlyForTheOtherOrder) {
    ASSERT_FALSE(EndianParser::CheckBigEndian());
    EXPECT_EQ(EndianParser::GetSystemEndian(), EndianParser::Little);
    EXPECT_EQ(EndianParser::SwapEndian(0x11223344u, EndianParser::Big), 0x44332211u);
    EXPECT_EQ(EndianParser::SwapEndian(0x11223344u, EndianParser::Little), 0x11223344u);
}

}  // namespace
