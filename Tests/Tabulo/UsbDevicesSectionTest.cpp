// The USB device collector over system_profiler's USB listing walked as XML: the devices of the
// first bus, the keys each record takes, and walks that end early.

#include "Modules/TABULO/Inventory/HardwareSection.h"
#include "Tests/InventoryCollectors/CollectorTestSupport.h"
#include "Tests/Tabulo/CollectorsTesting.h"

namespace {

using namespace Korvel::Testing;
using Korvel::Tabulo::HardwareInfo;
using Korvel::Tabulo::HardwareSection;

constexpr const char* USB_LISTING = "tools/system_profiler/SPUSBDataType-keyboards.xml";

class UsbDevicesSectionTest : public CollectorTest {
protected:
    std::list<HardwareInfo> Devices() {
        std::list<HardwareInfo> devices;
        HardwareSection().GetInfo(devices);
        return devices;
    }
    void AnswerUsb(const std::string& output) {
        root.commandRunner->Answer("system_profiler -xml SPUSBDataType", output);
    }
};

TEST_F(UsbDevicesSectionTest, TheDevicesOfTheFirstBusInDocumentOrder) {
    root.commandRunner->AnswerWithFixture("system_profiler -xml SPUSBDataType", USB_LISTING);
    std::list<HardwareInfo> devices(1);
    HardwareSection().GetInfo(devices);
    ASSERT_EQ(root.commandRunner->CommandLines().size(), 1u);
    EXPECT_EQ(root.commandRunner->CommandLines()[0].program, "system_profiler");
    EXPECT_EQ(root.commandRunner->CommandLines()[0].arguments, (std::vector<std::string>{"-xml", "SPUSBDataType"}));

    ASSERT_EQ(devices.size(), 5u);
    devices.pop_front();
    std::vector<std::string> seen;
    for (const auto& device : devices)
        seen.push_back(U8(device.name) + "|" + U8(device.manufacturer) + "|" + U8(device.pnpDeviceId));
    // The Hub's own devices and the second bus are not listed; an entry without a name still is.
    EXPECT_EQ(seen, (std::vector<std::string>{"Apple Internal KEYBOARD|Apple Inc.|0x14400000 / 2",
                                              "USB Optical Mouse||", "USB2.0 Hub||0x14200000 / 3", "||"}));
    for (const auto& device : devices)
        EXPECT_TRUE(device.type.empty() && device.state.empty() && device.driverError.empty());
    // The nodes passed on the way to the device array.
    EXPECT_EQ(Levels("plist").size(), 1u);
}

TEST_F(UsbDevicesSectionTest, WalksThatEndEarlyAndUnreadableListings) {
    const struct {
        const char* name;
        std::string output;
        bool failed;
    } cases[] = {
        {"empty", "", true},
        {"not XML", "system_profiler: not found", true},
        {"cut short", ReadFixture(USB_LISTING).substr(0, 900), true},
        {"the first bus has no devices", ReadFixture("tools/system_profiler/SPUSBDataType.xml"), false},
        {"no top-level key", Plist("<array><dict/></array>"), false},
        {"a key without its value",
         Plist("<array><dict><key>_items</key><array><dict><key>_name</key></dict>"
               "</array></dict></array>"),
         false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        AnswerUsb(entry.output);
        EXPECT_TRUE(Devices().empty());
    }
    EXPECT_EQ(Levels("Attempt to read SPUSBDataType failed"), std::vector<std::string>(3, "ERR"));

    // A key without a following element leaves its field empty.
    AnswerUsb(
        Plist("<array><dict><key>_items</key><array><dict><key>_name</key><array><dict>"
              "<key>_name</key><string>A</string><key>f_manufacturer</key></dict></array></dict></array>"
              "</dict></array>"));
    const auto devices = Devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(U8(devices.front().name), "A");
    EXPECT_TRUE(devices.front().manufacturer.empty());
}

}  // namespace
