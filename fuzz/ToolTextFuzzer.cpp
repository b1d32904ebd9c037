// The first inventory's readers of tool output and system files: DHCP packet options, the vendor
// scan of a registry listing, resolver domains, lease start dates, the route and mount tables.
#include "Base/Common/Platform/Host/HostMountTable.h"
#include "Base/Common/Platform/Host/HostNetworkConfiguration.h"
#include "CORE/IdentificationSystem/Private/FirstInventory/ToolTextReaders.h"
#include "fuzz/FuzzLogging.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLogging();
    const std::string text(reinterpret_cast<const char*>(data), size);
    namespace ToolText = Korvel::CORE::ToolText;
    for (const char* option : {"router", "lease_time", ":", ""}) ToolText::PacketOption(text, option);
    ToolText::VendorNear(text, "a4b1c2d3e4f5");
    ToolText::VendorNear(text, "");
    ToolText::DomainFromResolver(text);
    ToolText::UtcSeconds(ToolText::LeaseStartText(text));
    ToolText::UtcSeconds(text);
    Korvel::Common::Platform::Host::DefaultRouteFromTable(text);
    Korvel::Common::Platform::Host::MountsFromTable(text);
    return 0;
}
