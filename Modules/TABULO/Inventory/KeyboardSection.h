#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/ISection.h"
#include "Modules/TABULO/Entities/KeyboardInfo.h"

#include <functional>
#include <list>
#include <string>

namespace Korvel::Tabulo {

/// The USB and Bluetooth keyboards of system_profiler's listings, each with the keyboard layout
/// selected in the preferences of the account that runs the agent.
class KeyboardSection : public Korvel::Common::ISection<std::list<KeyboardInfo>> {
public:
    static constexpr const char* USB_COMMAND = "system_profiler -xml SPUSBDataType ";
    static constexpr const char* BLUETOOTH_COMMAND = "system_profiler -xml SPBluetoothDataType ";
    static constexpr const char* LAYOUT_COMMAND =
        "defaults read ~/Library/Preferences/com.apple.HIToolbox.plist AppleSelectedInputSources | egrep -w "
        "'KeyboardLayout Name'";

    /// The layout of each keyboard found (asked once per keyboard).
    using LayoutSource = std::function<wxString()>;

    /// Appends the USB keyboards, then the Bluetooth ones; a failing listing is logged and the
    /// other is still read.
    void GetInfo(std::list<KeyboardInfo>& keyboards) override;
    /// Appends the keyboards of the USB listing; throws the parser's errors.
    void GetUSBInfo(std::list<KeyboardInfo>& keyboards);
    /// Appends the keyboards of the Bluetooth listing; throws the parser's errors.
    void GetBluetoothInfo(std::list<KeyboardInfo>& keyboards);
    /// Logs that keyboards on the SPI bus are not listed; appends nothing.
    void GetSPIInfo(std::list<KeyboardInfo>& keyboards);
    /// The selected keyboard layout name; empty when none is found.
    wxString GetLayout();

    /// Appends the keyboards among the devices of the buses of a USB listing.
    static void ParseUsbKeyboards(const std::string& listing, const LayoutSource& layout,
                                  std::list<KeyboardInfo>& keyboards);
    /// Appends the keyboards among the devices of a Bluetooth listing.
    static void ParseBluetoothKeyboards(const std::string& listing, const LayoutSource& layout,
                                        std::list<KeyboardInfo>& keyboards);
    /// The layout name of the first line holding "\"KeyboardLayout Name\" =", up to the next ";"
    /// (empty without one), without double quotes and trimmed.
    static wxString ParseLayout(const std::string& answer);
};

}  // namespace Korvel::Tabulo
