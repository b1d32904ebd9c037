// The nesting limit of the parsers of outside and tool text: the pre-scan itself, and every parser
// entry point of the shared library at 511, 512 and 513 levels and on the inputs that used to run
// them out of stack.
#include "Base/Common/DataAccess/JSON.h"
#include "Base/Common/Mac/MacXMLToJSONParser.h"
#include "Base/Common/Platform/Host/XmlPropertyListStore.h"
#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Util/XmlInputStream.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using Korvel::Common::NestingLimit;
namespace pt = boost::property_tree;

namespace {

constexpr std::size_t NONE = std::string::npos;

std::string Repeat(const std::string& piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// `depth` arrays, one inside the other.
std::string JsonArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// `depth` elements in all: "plist" and the arrays inside it.
std::string PlistArrays(std::size_t depth) {
    return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">" + Repeat("<array>", depth - 1) +
           Repeat("</array>", depth - 1) + "</plist>\n";
}

// The inputs the fuzzers found, as the shell's python3 -c 'print(...)' wrote them.
std::string Brackets23776() { return std::string(23776, '[') + "\n"; }
std::string Tags43828() { return Repeat("<a>", 43828) + "\n"; }
std::string Tags131284() { return Repeat("<a>", 131284) + "\n"; }
// The property-list fuzzer's: a quote in an element name ("<d\">"), which hid the rest from a scan
// that took every quote in a tag for an attribute value.
std::string QuoteInName131284() { return "<plist><d\">" + Tags131284(); }

TEST(NestingLimit, JsonScanCountsOnlyStructure) {
    const std::string deep = JsonArrays(NestingLimit::MAX_DEPTH + 1);
    struct Case {
        std::string text;
        std::size_t found;
    };
    const std::vector<Case> cases = {
        {JsonArrays(NestingLimit::MAX_DEPTH), NONE},
        {deep, NestingLimit::MAX_DEPTH},
        {"{\"a\":" + JsonArrays(NestingLimit::MAX_DEPTH), NestingLimit::MAX_DEPTH + 4},
        // Brackets inside strings, escaped quotes included, are text.
        {"[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]", NONE},
        {"[\"\\\\\"" + deep + "]", 5 + NestingLimit::MAX_DEPTH - 1},
        // Closers without openers do not make room for more.
        {std::string(600, ']') + deep, 600 + NestingLimit::MAX_DEPTH},
        // An unterminated string hides the rest.
        {"\"" + deep, NONE},
        {"", NONE},
    };
    for (const auto& [text, found] : cases) EXPECT_EQ(NestingLimit::FindTooDeepJson(text), found) << text.substr(0, 80);
    EXPECT_EQ(NestingLimit::FindTooDeepJson("[[[]]]", 2), 2u);
    EXPECT_EQ(NestingLimit::FindTooDeepJson("[[][]]", 2), NONE);
}

// The scan passes over string contents in bulk; it finds what a walk over every byte finds, on
// texts of quotes, backslashes and brackets in every order (escapes at the end, escaped quotes and
// backslashes, runs of them) and at several limits.
TEST(NestingLimit, JsonScanMatchesAByteWalk) {
    const auto walk = [](std::string_view text, std::size_t limit) {
        std::size_t depth = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '"') {
                for (++i; i < text.size() && text[i] != '"'; ++i)
                    if (text[i] == '\\') ++i;
            } else if (text[i] == '[' || text[i] == '{') {
                if (++depth > limit) return i;
            } else if ((text[i] == ']' || text[i] == '}') && depth > 0) {
                --depth;
            }
        }
        return NONE;
    };
    const std::string alphabet = "\"\\[]{}x";
    std::uint32_t state = 12345;
    const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    std::size_t checked = 0;
    for (std::size_t length = 0; length <= 24; ++length) {
        for (int round = 0; round < 400; ++round) {
            std::string text;
            for (std::size_t i = 0; i < length; ++i) text.push_back(alphabet[(next() >> 16) % alphabet.size()]);
            for (const std::size_t limit : {0u, 1u, 2u, 3u}) {
                ASSERT_EQ(NestingLimit::FindTooDeepJson(text, limit), walk(text, limit)) << text << " at " << limit;
                ++checked;
            }
        }
    }
    // Long strings: escape runs before a deep array, a backslash as the last byte.
    for (const std::string& text :
         {"[\"" + Repeat("\\\\\\\"", 5000) + "\"" + JsonArrays(600), "[\"" + Repeat("ab\\n", 5000) + "\\",
          Repeat("\"\\\"[\"", 3000) + JsonArrays(600)}) {
        EXPECT_EQ(NestingLimit::FindTooDeepJson(text), walk(text, NestingLimit::MAX_DEPTH));
        ++checked;
    }
    EXPECT_GT(checked, 40000u);
}

// What both XML scans agree on: well-formed XML, and what both readers end the same way.
TEST(NestingLimit, XmlScanCountsOnlyElements) {
    using Scan = std::size_t (*)(std::string_view, std::size_t);
    for (const Scan scan : {&NestingLimit::FindTooDeepXml, &NestingLimit::FindTooDeepPropertyTreeXml}) {
        SCOPED_TRACE(scan == &NestingLimit::FindTooDeepXml ? "conforming" : "property tree");
        const auto find = [scan](std::string_view text, std::size_t limit = NestingLimit::MAX_DEPTH) {
            return scan(text, limit);
        };
        const std::string opened = Repeat("<a>", NestingLimit::MAX_DEPTH);
        const std::string pieces[] = {"<!-- <a><a><a> -->", "<![CDATA[<a><a><a>]]>",
                                      "<?pi <a><a> ?>",     "<b/>",
                                      "<b x=\"/\" y='>'/>", "<!DOCTYPE p [<!ELEMENT a (#PCDATA)> <!ENTITY e \"<a>\">]>",
                                      "<b attr=\"<a>\"/>"};
        for (const std::string& piece : pieces) {
            SCOPED_TRACE(piece);
            // Each of these adds no level, wherever it stands.
            EXPECT_EQ(find(piece + opened + piece), NONE);
            EXPECT_EQ(find(opened + piece + "<c>"), opened.size() + piece.size());
        }
        EXPECT_EQ(find(opened + "</a><c>"), NONE);
        // A declaration ends at its first ">" whatever quotes or brackets it holds, as the readers end
        // one they do not know (the fuzzer's input hid its elements behind "<!x [" and a lone quote).
        const std::string declaration = "<!x [\"]>";
        EXPECT_EQ(find(declaration + opened + "<c>"), declaration.size() + opened.size());
        EXPECT_EQ(find("<a><b></b><b><c>", 2), 13u);
        EXPECT_EQ(find("<a><!-- unterminated <b><c>", 1), NONE);
        EXPECT_EQ(find("text < 3 and <a", 1), NONE);
        EXPECT_EQ(find(Tags43828()), NestingLimit::MAX_DEPTH * 3);
    }
}

// The two readers differ where the text is no well-formed XML: each scan follows its own reader, so
// neither misses a level its reader builds.
TEST(NestingLimit, EachXmlScanFollowsItsReader) {
    const std::string opened = Repeat("<a>", NestingLimit::MAX_DEPTH);
    struct Case {
        std::string name;
        std::string text;
        std::size_t conforming;    // FindTooDeepXml
        std::size_t propertyTree;  // FindTooDeepPropertyTreeXml
    };
    const std::string subsetEndTags = "<!DOCTYPE x [</a></a></a>]>";
    const std::string literalComment = "<!DOCTYPE p [<!ENTITY e \"a>b<!--\">]>";
    const std::string bracketComment = "<!DOCTYPE x [ > <!-- ]>";
    const std::string quoteInName = "<a\"b>", quoteInAttributeName = "<a b\"='v'>", value = "<a b='>\"<a>'>";
    // Where one element opened before `opened` makes its last tag the first one too deep.
    const auto lastOf = [&](const std::string& prefix) { return prefix.size() + opened.size() - 3; };
    const std::vector<Case> cases = {
        // End tags inside an internal subset close nothing, for either reader.
        {"SubsetEndTags", opened + subsetEndTags + "<c>", opened.size() + subsetEndTags.size(),
         opened.size() + subsetEndTags.size()},
        // A literal of the subset may hold ">" and "<!--".
        {"SubsetLiteral", literalComment + opened + "<c>", literalComment.size() + opened.size(),
         literalComment.size() + opened.size()},
        // The property-tree reader ends the subset at the bracket that balances the count and reads
        // on; a conforming reader is still inside a comment of the subset.
        {"BracketCount", bracketComment + opened + "<c> -->", NONE, bracketComment.size() + opened.size()},
        // The property-tree reader takes a quote as part of a name; a conforming reader fails there.
        {"QuoteInElementName", quoteInName + opened + "\"", NONE, lastOf(quoteInName)},
        {"QuoteInAttributeName", quoteInAttributeName + opened + "\"", NONE, lastOf(quoteInAttributeName)},
        // A quote that is an attribute value hides its ">" and "<" from both.
        {"AttributeValue", value + opened, lastOf(value), lastOf(value)},
    };
    for (const auto& [name, text, conforming, propertyTree] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(NestingLimit::FindTooDeepXml(text), conforming);
        EXPECT_EQ(NestingLimit::FindTooDeepPropertyTreeXml(text), propertyTree);
    }
}

// One parser entry point: whether it read the text (true) or refused it with its usual error (false).
struct EntryPoint {
    std::string name;
    bool json;  // reads JSON rather than XML
    std::function<bool(const std::string&)> reads;
};

std::string EntryName(const ::testing::TestParamInfo<EntryPoint>& info) { return info.param.name; }
void PrintTo(const EntryPoint& entry, std::ostream* out) { *out << entry.name; }

class NestingLimitEntryPoint : public ::testing::TestWithParam<EntryPoint> {
protected:
    std::string Nested(std::size_t depth) const { return GetParam().json ? JsonArrays(depth) : PlistArrays(depth); }
};

TEST_P(NestingLimitEntryPoint, ReadsTheLimitAndRefusesOneLevelMore) {
    for (const std::size_t depth : {NestingLimit::MAX_DEPTH - 1, NestingLimit::MAX_DEPTH}) {
        EXPECT_TRUE(GetParam().reads(Nested(depth))) << depth;
    }
    EXPECT_FALSE(GetParam().reads(Nested(NestingLimit::MAX_DEPTH + 1)));
}

TEST_P(NestingLimitEntryPoint, RefusesTheInputsThatRanOutOfStack) {
    if (GetParam().json) {
        EXPECT_FALSE(GetParam().reads(Brackets23776()));
    } else {
        EXPECT_FALSE(GetParam().reads(Tags43828()));
        EXPECT_FALSE(GetParam().reads(Tags131284()));
        EXPECT_FALSE(GetParam().reads(QuoteInName131284()));
    }
}

// The small JSON value stops at the limit (a note on standard error) and keeps what it read.
bool JsonValueReads(const std::string& text) {
    std::ostringstream errors;
    auto* const saved = std::cerr.rdbuf(errors.rdbuf());
    const std::string dumped = json::JSON::Load(text).strUgly();
    std::cerr.rdbuf(saved);
    const bool refused = errors.str().find("nesting deeper than 512") != std::string::npos;
    return !refused && dumped == text;
}

const EntryPoint ENTRY_POINTS[] = {
    {"PropertyTreeJson", true,
     [](const std::string& text) {
         pt::ptree tree;
         try {
             NestingLimit::ReadJson(text, tree);
         } catch (const pt::json_parser_error&) {
             return false;
         }
         return true;
     }},
    {"HubJson", true,
     [](const std::string& text) {
         try {
             return NestingLimit::ParseJson(text).is_array();
         } catch (const nlohmann::json::parse_error&) {
             return false;
         }
     }},
    {"JsonValue", true, JsonValueReads},
    {"PropertyTreeXml", false,
     [](const std::string& text) {
         pt::ptree tree;
         try {
             NestingLimit::ReadXml(text, tree, 0);
         } catch (const pt::xml_parser_error&) {
             return false;
         }
         return tree.count("plist") == 1;
     }},
    {"ToolPropertyList", false,
     [](const std::string& text) {
         pt::ptree out;
         try {
             Korvel::Common::MacXMLToJSONParser parser(text, out);
             parser.Parse("plist");
         } catch (const pt::xml_parser_error&) {
             return false;
         }
         return Korvel::Common::MacXMLToJSONParser::SearchNode(out, "array").has_value();
     }},
    {"PropertyListFile", false,
     [](const std::string& text) {
         return Korvel::Common::Platform::Host::XmlPropertyListStore::ParseXml(text) != nullptr;
     }},
    {"XmlCursor", false,
     [](const std::string& text) {
         wxMemoryInputStream in(text.data(), text.size());
         Korvel::Common::XmlInputStream xml(in);
         return xml.GetName() == "plist";
     }},
};

INSTANTIATE_TEST_SUITE_P(Parsers, NestingLimitEntryPoint, ::testing::ValuesIn(ENTRY_POINTS), EntryName);

}  // namespace
