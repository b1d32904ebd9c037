// The asset-inventory collectors' readers of outside text; the first byte picks one: print-queue
// configuration and PPD file, share-point listing and reading, network-volume listing, the USB
// walk, the keyboard listings with the layout line, an optical volume description, EDID lines,
// the display list, the security-chip report, the hardware report, the device tree and the
// platform time stamp.
#include "Base/Common/Platform/Host/XmlPropertyListStore.h"
#include "Modules/TABULO/CommonInventorySections/BoardSlotsSection.h"
#include "Modules/TABULO/Inventory/AlternativeBiosSection.h"
#include "Modules/TABULO/Inventory/CSharedResourcesSection.h"
#include "Modules/TABULO/Inventory/CdromSection.h"
#include "Modules/TABULO/Inventory/HardwareSection.h"
#include "Modules/TABULO/Inventory/KeyboardSection.h"
#include "Modules/TABULO/Inventory/MonitorsSection.h"
#include "Modules/TABULO/Inventory/NetworkDrivesSection.h"
#include "Modules/TABULO/Inventory/PrintersSection.h"
#include "fuzz/FuzzLogging.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace {

using namespace Korvel::Tabulo;

// Runs a reader that may reject its input with a standard exception.
template <typename Reader>
void Tolerant(Reader reader) {
    try {
        reader();
    } catch (const std::exception&) {
        // Output of another shape is rejected: that is the reader's answer, not a fault.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLogging();
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 12) {
        case 0: {
            std::list<PrinterInfo> printers;
            PrintersSection::ParseQueues(
                text, [](const wxString& name) { return name; }, printers);
            PrintersSection::ParseDriver(text);
            break;
        }
        case 1:
            for (const auto& name : CSharedResourcesSection::ParseNames(text))
                CSharedResourcesSection::ParseShare(name, text);
            break;
        case 2: {
            std::list<NetworkDriveInfo> drives;
            Tolerant([&] { NetworkDrivesSection::ParseVolumes(text, drives); });
            NetworkDrivesSection::ServerOf(text);
            break;
        }
        case 3: {
            std::list<HardwareInfo> devices;
            HardwareSection::ParseDevices(text, devices);
            break;
        }
        case 4: {
            std::list<KeyboardInfo> keyboards;
            const auto layout = [&text] { return KeyboardSection::ParseLayout(text); };
            Tolerant([&] { KeyboardSection::ParseUsbKeyboards(text, layout, keyboards); });
            Tolerant([&] { KeyboardSection::ParseBluetoothKeyboards(text, layout, keyboards); });
            break;
        }
        case 5: {
            CdromInfo info;
            CdromSection::ApplyVolume(Korvel::Common::Platform::Host::XmlPropertyListStore::ParseXml(text), info);
            CdromSection::Features(wxString::FromUTF8(text));
            break;
        }
        case 6: {
            std::list<MonitorInfo> displays;
            MonitorsSection::ParseEdidLines(text, displays);
            break;
        }
        case 7: {
            std::list<MonitorInfo> displays;
            Tolerant([&] { MonitorsSection::ParseDisplayList(text, displays); });
            break;
        }
        case 8: {
            std::list<SmbSystemSlotInfo> slots;
            Tolerant([&] { BoardSlotsSection::ParseBridgeReport(text, slots); });
            break;
        }
        case 9:
            Tolerant([&] { AlternativeBiosSection::BootRomVersion(text); });
            break;
        case 10:
            Tolerant([&] { AlternativeBiosSection::FirmwareVersion(text); });
            break;
        default:
            AlternativeBiosSection::TimeStamp(text);
            break;
    }
    return 0;
}
