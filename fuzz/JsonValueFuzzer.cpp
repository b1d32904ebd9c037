// JSON texts read by the small JSON value.
#include "Base/Common/DataAccess/JSON.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const json::JSON value = json::JSON::Load(std::string(reinterpret_cast<const char*>(data), size));
        (void)value.dump();
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    }
    return 0;
}
