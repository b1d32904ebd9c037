// Policy files as the power-management module reads them: no crash and no exception may escape.
#include "Modules/VOLTARO/Entities/PolicyInfo.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    const Korvel::Voltaro::PolicyInfo policy(stream);
    std::ostringstream text;
    text << policy;
    return 0;
}
