// The keyboard collector over system_profiler's USB and Bluetooth listings and the layout line of
// the preferences: which entries count, what each record takes, and failing listings.

#include "Modules/TABULO/Inventory/KeyboardSection.h"
#include "Tests/InventoryCollectors/CollectorTestSupport.h"
#include "Tests/Tabulo/CollectorsTesting.h"

namespace {

using namespace Korvel::Testing;
using Korvel::Tabulo::KeyboardInfo;
using Korvel::Tabulo::KeyboardSection;

constexpr const char* KEYBOARD_USB_LISTING = "tools/system_profiler/SPUSBDataType-keyboards.xml";
constexpr const char* BLUETOOTH_LISTING = "tools/system_profiler/SPBluetoothDataType.xml";
constexpr const char* LAYOUT_ANSWER = "tools/defaults/HIToolbox-KeyboardLayout.txt";

class KeyboardSectionTest : public CollectorTest {
protected:
    std::list<KeyboardInfo> Keyboards() {
        std::list<KeyboardInfo> keyboards;
        KeyboardSection().GetInfo(keyboards);
        return keyboards;
    }
};

TEST_F(KeyboardSectionTest, KeyboardsOfBothListingsWithTheLayoutAskedOncePerKeyboard) {
    auto& tools = *root.commandRunner;
    tools.AnswerWithFixture(KeyboardSection::USB_COMMAND, KEYBOARD_USB_LISTING);
    tools.AnswerWithFixture(KeyboardSection::BLUETOOTH_COMMAND, BLUETOOTH_LISTING);
    tools.AnswerWithFixture(KeyboardSection::LAYOUT_COMMAND, LAYOUT_ANSWER);
    std::list<KeyboardInfo> keyboards(1);
    KeyboardSection().GetInfo(keyboards);
    ASSERT_EQ(keyboards.size(), 4u);
    keyboards.pop_front();
    std::vector<std::string> seen;
    for (const auto& keyboard : keyboards) seen.push_back(Json(keyboard));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        R"j({"country":"","description":"apple_vendor_id","language":"U.S.","layout":"U.S.",)j"
                        R"j("manufacturer":"Apple Inc.","pnpDeviceId":"0x0340","type":"USB"})j",
                        R"j({"country":"","description":"0x046d  (Logitech Inc.)","language":"U.S.","layout":"U.S.",)j"
                        R"j("manufacturer":"Logitech","pnpDeviceId":"0xc31c","type":"USB"})j",
                        R"j({"country":"","description":"A4:83:E7:1B:2C:3D","language":"U.S.","layout":"U.S.",)j"
                        R"j("manufacturer":"Broadcom (0x5, 0x240C)","pnpDeviceId":"0x0267","type":"Bluetooth"})j"}));
    const auto calls = tools.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), KeyboardSection::LAYOUT_COMMAND), 3);
    EXPECT_EQ(Levels(" Not implemented for keyboard with spi communication "), std::vector<std::string>{"DBG"});
}

TEST_F(KeyboardSectionTest, AFailedUsbListingLeavesTheBluetoothKeyboards) {
    auto& tools = *root.commandRunner;
    tools.Answer(KeyboardSection::USB_COMMAND, Plist("<dict/>"));
    tools.AnswerWithFixture(KeyboardSection::BLUETOOTH_COMMAND, BLUETOOTH_LISTING);
    tools.Answer(KeyboardSection::LAYOUT_COMMAND, "");
    const auto keyboards = Keyboards();
    ASSERT_EQ(keyboards.size(), 1u);
    EXPECT_EQ(U8(keyboards.front().type), "Bluetooth");
    EXPECT_TRUE(keyboards.front().layout.empty() && keyboards.front().language.empty());
    EXPECT_EQ(Levels("Error getting USB Keyboard info: XML does not contain main tags"),
              std::vector<std::string>{"ERR"});

    // Neither tool present: one line each, no keyboard.
    tools.Answer(KeyboardSection::USB_COMMAND, "");
    tools.Answer(KeyboardSection::BLUETOOTH_COMMAND, "");
    EXPECT_TRUE(Keyboards().empty());
    EXPECT_EQ(Levels("Error getting USB Keyboard info: ").size(), 2u);
    EXPECT_EQ(Levels("Error getting Bluetooth Keyboard info: "), std::vector<std::string>{"ERR"});
}

TEST_F(KeyboardSectionTest, TheLayoutLine) {
    const struct {
        const char* answer;
        const char* layout;
    } cases[] = {
        {"        \"KeyboardLayout Name\" = \"U.S.\";", "U.S."},
        {"\"KeyboardLayout Name\" = British;", "British"},
        {"\"KeyboardLayout Name\" = \"U.S.\"", ""},
        {"\"KeyboardLayout Name\" = \"A\";\n\"KeyboardLayout Name\" = \"B\";", "A"},
        {"\"KeyboardLayout Name\" = \"A\"\n\"KeyboardLayout Name\" = \"B\";", ""},
        {"\"InputSourceKind\" = \"Keyboard Layout\";", ""},
        {"\"KeyboardLayout Name\" = \"Fran\xE7"
         "ais\";",
         "Fran\xC3\xA7"
         "ais"},
        {"", ""},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(U8(KeyboardSection::ParseLayout(entry.answer)), entry.layout) << entry.answer;
}

TEST_F(KeyboardSectionTest, WhichUsbEntriesAreKeyboards) {
    const auto listing = [](const std::string& devices) {
        return Plist("<array><dict><key>_items</key><array><dict><key>_items</key><array>" + devices +
                     "</array></dict></array></dict></array>");
    };
    const auto device = [](const std::string& name) {
        return "<dict><key>_name</key><string>" + name + "</string></dict>";
    };
    const struct {
        const char* name;
        std::string devices;
        std::size_t keyboards;
    } cases[] = {
        {"any letter case", device("kEyBoArD") + device("Keyboard Hub"), 2},
        {"not the word", device("Key board") + device("Mouse"), 0},
        {"no name", "<dict><key>product_id</key><string>1</string></dict>", 0},
        {"two identical", device("Keyboard") + device("Keyboard"), 2},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::list<KeyboardInfo> keyboards;
        KeyboardSection::ParseUsbKeyboards(
            listing(entry.devices), [] { return wxString("L"); }, keyboards);
        EXPECT_EQ(keyboards.size(), entry.keyboards);
    }
}

}  // namespace
