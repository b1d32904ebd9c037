#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/XmlInputStream.h"
#include "Base/Common/Util/XmlOutputStream.h"

#include "Tests/Support/Fixtures.h"
#include "Tests/Support/TestRoot.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <wx/sstream.h>

#include <functional>

using Korvel::Common::XmlInputStream;
using Korvel::Common::XmlOutputStream;

namespace {

const std::string DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string Written(const std::function<void(XmlOutputStream&)>& write) {
    wxMemoryOutputStream memory;
    {
        XmlOutputStream xml(memory, "UTF-8");
        write(xml);
    }
    std::string bytes(memory.GetLength(), '\0');
    memory.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

TEST(XmlOutputStream, ElementsAndAttributes) {
    EXPECT_EQ(Written([](XmlOutputStream& x) { x.WriteStartElement("a"); }), DECLARATION + "<a/>");
    EXPECT_EQ(Written([](XmlOutputStream& x) {
                  x.WriteStartElement("a");
                  x.WriteStartAttribute("x");
                  x.WriteValue(1);
                  x.WriteEndAttribute();
                  x.WriteValue(5);
                  x.WriteEndElement();
              }),
              DECLARATION + "<a x=\"1\">5</a>");
    EXPECT_EQ(Written([](XmlOutputStream& x) {
                  x.WriteStartElement("a");
                  x.WriteStartElement("b");
              }),
              DECLARATION + "<a><b/></a>");
    EXPECT_EQ(Written([](XmlOutputStream& x) {
                  x.WriteStartElement("a");
                  x.WriteStartElement("b");
                  x.WriteStartElement("c");
                  x.WriteValue(std::string("v"));
              }),
              DECLARATION + "<a><b><c>v</c></b></a>");
    EXPECT_EQ(Written([](XmlOutputStream& x) {
                  x.WriteStartElement("a", true);
                  x.WriteStartAttribute("k");
                  x.WriteValue(true);
                  x.WriteEndAttribute();
                  x.WriteEnd();
                  x.WriteComment("ignored");
                  x.WriteValue(static_cast<signed char>(65));
              }),
              DECLARATION + "<a k=\"1\">65</a>");
}

TEST(XmlOutputStream, EscapingAndFolding) {
    struct Case {
        wxString value;
        std::string element;
        std::string attribute;
    };
    const Case cases[] = {
        {"x<y&z", "x&lt;y&amp;z", "x&lt;y&amp;z"},
        {"a\tb", "a\tb", "a&#x9;b"},
        {"a\nb", "a\nb", "a&#xA;b"},
        {"a\rb", "a&#xD;b", "a&#xD;b"},
        {"q\"q>", "q\"q&gt;", "q&quot;q&gt;"},
        {wxString("a\x01"
                  "b"),
         "a&#x1;b", "a&#x1;b"},
        {wxString("a\x1f"
                  "b"),
         "a&#x1F;b", "a&#x1F;b"},
        {"  O'Brien  ", "O_Brien", "O_Brien"},
        {wxString::FromUTF8("\xC3\x91"
                            "and\xC3\xBA"),
         "Nandu", "Nandu"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Written([&c](XmlOutputStream& x) {
                      x.WriteStartElement("e");
                      x.WriteValue(c.value);
                  }),
                  DECLARATION + "<e>" + c.element + "</e>")
            << c.value;
        EXPECT_EQ(Written([&c](XmlOutputStream& x) {
                      x.WriteStartElement("e");
                      x.WriteStartAttribute("a");
                      x.WriteValue(c.value);
                  }),
                  DECLARATION + "<e a=\"" + c.attribute + "\"/>")
            << c.value;
    }
}

TEST(XmlOutputStream, NumbersAndOutputPassXmllint) {
    Korvel::Testing::TestRoot root;
    root.UseHostCommandRunner();
    const std::string document = Written([](XmlOutputStream& x) {
        x.WriteStartElement("inventory");
        x.WriteStartAttribute("version");
        x.WriteValue(std::string("1.0 \"beta\" <x>\t&"));
        x.WriteStartElement("count");
        x.WriteValue(static_cast<unsigned long long>(18446744073709551615ULL));
        x.WriteEndElement();
        x.WriteStartElement("neg");
        x.WriteValue(-42LL);
        x.WriteEndElement();
        x.WriteStartElement("short");
        x.WriteValue(static_cast<short>(-7));
        x.WriteEndElement();
        x.WriteStartElement("real");
        x.WriteValue(1.5);
        x.WriteEndElement();
        x.WriteStartElement("text");
        x.WriteValue(wxString("tab\t and \r\n end"));
        x.WriteEndElement();
        x.WriteStartElement("raw");
        x.WriteValue(std::string("\xff\xfe bytes"));
    });
    EXPECT_NE(document.find("<count>18446744073709551615</count>"), std::string::npos);
    EXPECT_NE(document.find("<neg>-42</neg>"), std::string::npos);
    EXPECT_NE(document.find("<short>-7</short>"), std::string::npos);
    EXPECT_NE(document.find("<real>1.5</real>"), std::string::npos);
    const auto file = root.Root() / "out.xml";
    Korvel::Testing::WriteFile(file, document);
    const auto result = Korvel::Common::Platform::CommandRunner().Run({"xmllint", {"--noout", file.string()}});
    EXPECT_EQ(result.status, 0) << document;
}

std::string Sample() {
    return "<?xml version=\"1.0\"?>\n<root id=\"7\"> <item>first</item> <Item>second</Item> <other a=\"x\"/> "
           "<leaf/> <wrap><![CDATA[raw <text>]]></wrap></root>";
}

TEST(XmlInputStream, SelectsAndReads) {
    wxStringInputStream in(Sample());
    XmlInputStream xml(in);
    EXPECT_EQ(xml.GetName(), "root");
    EXPECT_EQ(xml.ReadAttribute("id"), "7");
    EXPECT_EQ(xml.ReadAttribute("none"), "");
    EXPECT_TRUE(xml.SelectChild("ITEM"));
    EXPECT_EQ(xml.ReadElementValue(), "first");
    EXPECT_TRUE(xml.Next());
    EXPECT_EQ(xml.ReadElementValue(), "second");
    xml.SelectSibling("OTHER");
    EXPECT_EQ(xml.ReadAttribute("a"), "x");
    xml.SelectParent();
    EXPECT_EQ(xml.GetName(), "root");
    EXPECT_FALSE(xml.SelectChild("missing"));
    EXPECT_EQ(xml.GetName(), "root");
    EXPECT_EQ(xml.ReadElementValue("wrap"), "raw <text>");
    xml.Reset();
    EXPECT_EQ(xml.ReadElementValue("missing"), xml.ReadElementValue());

    EXPECT_TRUE(xml.SelectChild("leaf"));
    EXPECT_FALSE(xml.EnumerateChildren());
    EXPECT_EQ(xml.GetName(), "");
    EXPECT_FALSE(xml.SelectChild("x"));
    EXPECT_FALSE(xml.Next());
    xml.Reset();
    EXPECT_EQ(xml.GetName(), "root");
    EXPECT_TRUE(xml.EnumerateChildren());
    EXPECT_EQ(xml.GetName(), "item");
    int count = 1;
    while (xml.Next()) ++count;
    EXPECT_EQ(count, 5);
}

TEST(XmlInputStream, MalformedDocumentHasNoCurrentNode) {
    wxStringInputStream in("<root><open></root>");
    XmlInputStream xml(in);
    EXPECT_EQ(xml.GetName(), "");
    EXPECT_FALSE(xml.SelectChild("open"));
    EXPECT_FALSE(xml.EnumerateChildren());
    EXPECT_EQ(xml.ReadElementValue("open"), "");
    xml.Reset();
    EXPECT_EQ(xml.GetName(), "");
}

}  // namespace
