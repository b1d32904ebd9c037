// XML property-list files read into typed values.
#include "Base/Common/Platform/Host/XmlPropertyListStore.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel::Common::Platform::Host::XmlPropertyListStore::ParseXml(
        std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
