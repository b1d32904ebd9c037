// The display collector: EDID blocks decoded from ioreg's lines (fields, descriptors, dates in a
// fixed time zone), short or broken lines, and system_profiler's display list as the fallback.

#include "Modules/TABULO/Inventory/EdidFunctions.h"
#include "Modules/TABULO/Inventory/MonitorsSection.h"
#include "Tests/Tabulo/CollectorsTesting.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using namespace Korvel::Testing;
using Korvel::Tabulo::MonitorInfo;
using Korvel::Tabulo::MonitorsSection;

// An EDID base block: the bytes of the edge cases, descriptors 3 (name) and 4 (serial).
struct EdidBlock {
    std::array<unsigned char, 128> bytes{};

    EdidBlock() {
        const unsigned char header[] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x10, 0xac,
                                        0x32, 0xa0, 0x01, 0x02, 0x03, 0x04, 0x0c, 0x19, 0x01, 0x04};
        std::copy(std::begin(header), std::end(header), bytes.begin());
        Text(3, 0xfc, "DESK U2415\n  ");
        Text(4, 0xff, "7MT0186\n     ");
    }
    // Descriptor `number` (1 to 4) as a text descriptor of `tag`.
    EdidBlock& Text(int number, unsigned char tag, const std::string& text) {
        const std::size_t start = 54 + 18 * static_cast<std::size_t>(number - 1);
        std::fill(bytes.begin() + start, bytes.begin() + start + 5, 0);
        std::fill(bytes.begin() + start + 5, bytes.begin() + start + 18, ' ');
        bytes[start + 3] = tag;
        for (std::size_t i = 0; i < 13 && i < text.size(); ++i)
            bytes[start + 5 + i] = static_cast<unsigned char>(text[i]);
        return *this;
    }
    EdidBlock& Set(std::size_t offset, std::initializer_list<unsigned char> values) {
        std::copy(values.begin(), values.end(), bytes.begin() + offset);
        return *this;
    }
    std::string Hex() const {
        std::string hex;
        char pair[3];
        for (const unsigned char byte : bytes) {
            std::snprintf(pair, sizeof pair, "%02x", byte);
            hex += pair;
        }
        return hex;
    }
};

class MonitorsSectionTest : public CollectorTest {
protected:
    std::list<MonitorInfo> Collect() {
        std::list<MonitorInfo> displays;
        MonitorsSection().GetInfo(displays);
        return displays;
    }

    ScopedTimeZone zone;
};

TEST_F(MonitorsSectionTest, AnEdidBlockGivesItsSixFields) {
    const auto display = MonitorsSection::DecodeEdid(EdidBlock().Hex());
    EXPECT_EQ(U8(display.manufacturer), "DEL");
    EXPECT_EQ(U8(display.model), "DELa032");
    EXPECT_EQ(U8(display.revision), "1.4");
    EXPECT_EQ(U8(display.name), "DESK U2415\n  ");
    EXPECT_EQ(U8(display.serial), "7MT0186\n     ");
    EXPECT_EQ(display.date, 1427864400);
}

TEST_F(MonitorsSectionTest, EdgeCasesOfTheFields) {
    const auto decode = [](const EdidBlock& block) { return MonitorsSection::DecodeEdid(block.Hex()); };
    EXPECT_EQ(U8(decode(EdidBlock().Set(8, {0x06, 0x10})).manufacturer), "APP");
    EXPECT_EQ(decode(EdidBlock().Set(16, {50, 0x19})).date, 1451624400);
    EXPECT_EQ(decode(EdidBlock().Set(16, {0, 0x19})).date, 1420088400);
    EXPECT_EQ(U8(decode(EdidBlock().Text(4, 0x10, "")).serial), "16909060");
    EXPECT_EQ(U8(decode(EdidBlock().Text(4, 0x10, "").Set(12, {0xff, 0xff, 0xff, 0xff})).serial), "2147483647");
    EXPECT_EQ(U8(decode(EdidBlock().Text(2, 0xfe, "LOT 42\n")).serial), "LOT 42\n      ");
    const auto firstOnly = decode(EdidBlock().Text(1, 0xfc, "ONLY ONE").Text(3, 0x10, ""));
    EXPECT_TRUE(firstOnly.name.empty());
    EXPECT_EQ(U8(decode(EdidBlock().Set(18, {0x02, 0x0a})).revision), "2.10");
}

TEST_F(MonitorsSectionTest, TheDecoderFunctionsOnOddText) {
    using namespace Korvel::Tabulo;
    const struct {
        const char* text;
        std::int32_t value;
    } numbers[] = {{"ff", 255}, {"7fffffff", 2147483647}, {"80000000", 2147483647}, {"zz", 0}, {"", 0}, {"1g", 1}};
    for (const auto& entry : numbers) EXPECT_EQ(hex2num(entry.text), entry.value) << entry.text;
    EXPECT_EQ(getDescriptor("000000fc00414243").text, "ABC");
    EXPECT_EQ(getDescriptor("000000fc0041424").text, "AB\x04");
    EXPECT_EQ(getDescriptor("000000fd0041").kind, Descriptor::Kind::Other);
    EXPECT_TRUE(getDescriptor("000000fd0041").text.empty());
    EXPECT_EQ(getDescriptor("000000fe00zz41").text, wxString(wxUniChar(0)) + "A");
    EXPECT_EQ(U8(getProductCode("abc")), "abc");
    EXPECT_EQ(U8(getIDManufacturer("0000")), "@@@");
    EXPECT_EQ(getDate("0"), 0);
    EXPECT_EQ(getDate(""), 0);
    EXPECT_EQ(getDate("00"), 631170000);
}

TEST_F(MonitorsSectionTest, LinesOfIoregInOrderAndShortLinesPassedOver) {
    const std::string second = EdidBlock().Set(8, {0x06, 0x10}).Hex();
    root.commandRunner->Answer(MonitorsSection::EDID_COMMAND, EdidBlock().Hex() + "\n\n" + second.substr(0, 221) +
                                                                  "\n" + second.substr(0, 222) + "\n" + second + "x\n");
    std::list<MonitorInfo> displays(1);
    MonitorsSection().GetInfo(displays);
    ASSERT_EQ(displays.size(), 4u);
    displays.pop_front();
    std::vector<std::string> models;
    for (const auto& display : displays) models.push_back(U8(display.model));
    EXPECT_EQ(models, (std::vector<std::string>{"DELa032", "APPa032", "APPa032"}));
    // 222 digits reach the fourth descriptor's tag and nothing of its text.
    EXPECT_EQ(U8(std::next(displays.begin())->serial), "16909060");
    EXPECT_EQ(Levels("Skipping display with incomplete EDID data (0 hex digits)"), std::vector<std::string>{"WRN"});
    EXPECT_EQ(Levels("Skipping display with incomplete EDID data (221 hex digits)"), std::vector<std::string>{"WRN"});
    EXPECT_EQ(Levels("<<").size(), 1u);
}

TEST_F(MonitorsSectionTest, WithoutEdidTheDisplayListIsReadUpToTheUnknownVendor) {
    root.commandRunner->Answer(MonitorsSection::EDID_COMMAND, "");
    root.commandRunner->AnswerWithFixture(MonitorsSection::DISPLAYS_COMMAND,
                                          "tools/system_profiler/SPDisplaysDataType.xml");
    const auto displays = Collect();
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(Json(displays.front()),
              R"({"date":1809147600000,"manufacturer":"DEL","model":"DELLU@","name":"DELL U2415",)"
              R"("revision":"","serial":"7MT0186"})");
    // A product id under four characters is taken as it stands; a week without a year gives date 0.
    EXPECT_EQ(Json(displays.back()), R"({"date":0,"manufacturer":"APP","model":"APP@@J","name":"Color LCD",)"
                                     R"("revision":"","serial":""})");
    EXPECT_EQ(Levels(">>").size(), 1u);
    EXPECT_TRUE(Levels("<<").empty());
}

TEST_F(MonitorsSectionTest, AnEmptyDisplayListGivesNothingAndABrokenOneRaises) {
    root.commandRunner->Answer(MonitorsSection::EDID_COMMAND, "");
    root.commandRunner->Answer(MonitorsSection::DISPLAYS_COMMAND, "");
    EXPECT_TRUE(Collect().empty());
    EXPECT_EQ(Levels("<<").size(), 1u);
    root.commandRunner->Answer(MonitorsSection::DISPLAYS_COMMAND, "<plist version=\"1.0\"><dict/></plist>");
    EXPECT_THROW(Collect(), std::logic_error);
    root.commandRunner->Answer(MonitorsSection::DISPLAYS_COMMAND, "<plist><array>");
    EXPECT_THROW(Collect(), std::exception);
}

}  // namespace
