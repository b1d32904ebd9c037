#include "Base/Common/Mac/MacXMLToJSONParser.h"

#include "Tests/Support/Fixtures.h"

#include <gtest/gtest.h>
#include <boost/property_tree/exceptions.hpp>
#include <boost/property_tree/xml_parser.hpp>

using Korvel::Common::MacXMLToJSONParser;
namespace pt = boost::property_tree;

namespace {

std::string ReadFixture(const std::string& name) { return Korvel::Testing::ReadFixture("plist/" + name); }

std::string Plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

std::string ThrownMessage(const std::string& text, const std::string& root) {
    pt::ptree out;
    try {
        MacXMLToJSONParser parser(text, out);
        parser.Parse(root);
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "";
}

TEST(MacXMLToJSONParser, SystemProfilerOutputWithWarnings) {
    pt::ptree out;
    MacXMLToJSONParser parser(ReadFixture("sp_usb_warnings.xml"), out);
    parser.Parse("plist");
    ASSERT_EQ(out.count("array"), 1u);
    auto items = MacXMLToJSONParser::SearchNode(out, "_items");
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    const pt::ptree& usb = items->begin()->second;
    EXPECT_EQ(usb.get<std::string>("_name"), "USB");
    EXPECT_EQ(usb.get<std::string>("count"), "3");
    EXPECT_EQ(usb.get<std::string>("ok"), "true");
    EXPECT_EQ(usb.get<std::string>("speed"), "1.5");
    EXPECT_EQ(usb.get<std::string>("ratio"), "0.10000000000000001");
    EXPECT_EQ(usb.get<std::string>("x.y"), "nested");
    EXPECT_EQ(usb.get<std::string>("long"), "first part\nsecond part");

    const pt::ptree& list = usb.get_child("list");
    std::vector<std::pair<std::string, std::string>> elements;
    for (const auto& [key, value] : list) elements.emplace_back(key, value.data());
    const std::vector<std::pair<std::string, std::string>> expected = {{"", "a"}, {"", "b"}, {"", ""}, {"", "007"}};
    EXPECT_EQ(elements, expected);

    // The first "_items" in depth-first order is the outer array, not the one inside "inner".
    auto deep = MacXMLToJSONParser::SearchNode(out, "inner._items");
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->data(), "deep");
    EXPECT_FALSE(MacXMLToJSONParser::SearchNode(out, "missing"));
}

TEST(MacXMLToJSONParser, PythonWrittenDictionary) {
    pt::ptree out;
    MacXMLToJSONParser parser(ReadFixture("python_dict.plist"), out);
    parser.ParseDict("plist.dict");
    EXPECT_EQ(out.get<std::string>("CFBundleName"), "Demo");
    EXPECT_EQ(out.get<std::string>("Count"), "-5");
    EXPECT_EQ(out.get<std::string>("When"), "2024-01-02T03:04:05Z");
    EXPECT_EQ(out.get<std::string>("Blob"), "\n\taGk=\n\t");
    EXPECT_EQ(out.get_child("Flags").size(), 2u);
}

TEST(MacXMLToJSONParser, LineBreaksInsideValuesAreLineFeeds) {
    // A break written as a character reference, as a line feed and as a carriage return and line
    // feed: the value holds one line feed each time, and lines before the XML are still dropped.
    const std::string dict =
        "<dict><key>ref</key><string>Alpha Group&#10;Beta Group</string>"
        "<key>raw</key><string>Alpha Group\nBeta Group</string>"
        "<key>crlf</key><string>Alpha Group\r\nBeta Group</string></dict>";
    for (const std::string& prefix : {std::string(), std::string("warning: slow disk\r\n2 lines\n")}) {
        pt::ptree out;
        MacXMLToJSONParser parser(prefix + Plist(dict), out);
        parser.ParseDict("plist.dict");
        for (const char* key : {"ref", "raw", "crlf"})
            EXPECT_EQ(out.get<std::string>(key), "Alpha Group\nBeta Group") << key;
    }
}

TEST(MacXMLToJSONParser, EachParseAddsAnArray) {
    pt::ptree out;
    MacXMLToJSONParser parser(Plist("<array><string>a</string><string>b</string></array>"), out);
    parser.Parse("plist.array");
    parser.Parse("plist.array");
    EXPECT_EQ(out.count("array"), 2u);
    EXPECT_EQ(out.get_child("array").size(), 2u);
}

TEST(MacXMLToJSONParser, RepeatedKeys) {
    pt::ptree out;
    MacXMLToJSONParser parser(Plist("<dict><key>s</key><string>1</string><key>s</key><string>2</string>"
                                    "<key>a</key><array/><key>a</key><array/></dict>"),
                              out);
    parser.ParseDict("plist.dict");
    EXPECT_EQ(out.count("s"), 1u);
    EXPECT_EQ(out.get<std::string>("s"), "2");
    EXPECT_EQ(out.count("a"), 2u);
}

// A key is a path with "." between its parts; an empty part (an empty key, or one that starts or
// ends with "." or holds "..") is a child with the empty name, as any other part is a child of its
// name. The tree's own put asserted on an empty last part.
TEST(MacXMLToJSONParser, KeysWithEmptyParts) {
    pt::ptree out;
    MacXMLToJSONParser parser(
        Plist("<dict><key></key><string>empty</string><key>end.</key><integer>7</integer>"
              "<key>.start</key><true/><key>a..b</key><real>1.5</real><key>list.</key><array><string>x</string></array>"
              "<key>list.</key><array/><key>sub.</key><dict><key>k</key><string>v</string></dict>"
              "<key>end.</key><string>again</string></dict>"),
        out);
    parser.ParseDict("plist.dict");
    const auto only = [](const pt::ptree& tree, const std::string& name) -> const pt::ptree& {
        EXPECT_EQ(tree.count(name), 1u) << name;
        return tree.find(name)->second;
    };
    // The empty key and ".start" share the first child named "".
    const pt::ptree& empty = only(out, "");
    EXPECT_EQ(empty.data(), "empty");
    EXPECT_EQ(only(empty, "start").data(), "true");
    // A repeated scalar key replaces its value; a repeated array key adds a second child.
    EXPECT_EQ(only(only(out, "end"), "").data(), "again");
    EXPECT_EQ(only(only(only(out, "a"), ""), "b").data(), "1.5");
    const pt::ptree& list = only(out, "list");
    ASSERT_EQ(list.count(""), 2u);
    EXPECT_EQ(list.begin()->second.size(), 1u);
    EXPECT_EQ(only(only(only(out, "sub"), ""), "k").data(), "v");
}

TEST(MacXMLToJSONParser, Errors) {
    EXPECT_EQ(ThrownMessage(Plist("<array><string>a</string></array>"), "plist.dict"),
              "XML does not contain main tags");
    EXPECT_EQ(ThrownMessage(Plist("<array><foo/></array>"), "plist.array"), "Unknow tag");
    EXPECT_EQ(ThrownMessage(Plist("<array><!-- note --><string>a</string></array>"), "plist.array"), "Unknow tag");
    EXPECT_EQ(ThrownMessage(Plist("<array><dict><key>k</key><!-- c --></dict></array>"), "plist"), "Unknow tag");
    EXPECT_EQ(ThrownMessage(Plist("<array><dict><key>k</key><bogus/></dict></array>"), "plist"), "Unknow tag");

    pt::ptree out;
    EXPECT_THROW(MacXMLToJSONParser("<plist><array></plist>", out), pt::xml_parser_error);
    MacXMLToJSONParser big(Plist("<dict><key>n</key><integer>18446744073709551615</integer></dict>"), out);
    EXPECT_THROW(big.ParseDict("plist.dict"), pt::ptree_bad_data);
    MacXMLToJSONParser badReal(Plist("<dict><key>n</key><real>abc</real></dict>"), out);
    EXPECT_THROW(badReal.ParseDict("plist.dict"), pt::ptree_bad_data);
}

}  // namespace
