#include "Base/Common/Mac/SataInfo.h"

#include "Base/Common/Mac/AppleFundation.h"
#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"

namespace Korvel::Common {

namespace {

bool EntryNameContains(unsigned int entry, const char* text) {
    return entry != 0 && Platform::Registry().Name(entry).find(text) != std::string::npos;
}

}  // namespace

void SataInfo::GetSataDevicesEntry(unsigned int& root, std::list<unsigned int>& devices) {
    auto& registry = Platform::Registry();
    unsigned int sata = 0;
    if (!AppleFundation::FindEntryChild("SATA", root, sata)) {
        KLOG_ERR("No IOService in IORegistry");
        return;
    }
    const unsigned int controller = registry.FirstChild(sata);
    if (EntryNameContains(controller, "AHCI")) {
        const auto iterator = registry.ChildIterator(controller);
        while (const auto port = iterator == 0 ? 0 : registry.IteratorNext(iterator)) {
            if (EntryNameContains(port, "PRT")) {
                KLOG_DBG("\ncurrentPort " + registry.Name(port));
                const unsigned int device = registry.FirstChild(port);
                if (EntryNameContains(device, "IOAHCIDevice"))
                    devices.push_back(device);
                else if (device != 0)
                    registry.Release(device);
            }
            registry.Release(port);
        }
        if (iterator != 0) registry.Release(iterator);
    }
    // Everything but the devices handed to the caller is released here.
    if (controller != 0) registry.Release(controller);
    registry.Release(sata);
}

}  // namespace Korvel::Common
