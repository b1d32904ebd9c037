#pragma once

#include <cstdint>
#include <string>

namespace Korvel::Meterix {

/// A metered program as stored in "METERIX_PROCESS".
struct ProcessInfo {
    std::int32_t id = 0;
    std::string name;
    std::string path;
    std::string productName;
    std::string manufacturer;
    std::string productVersion;

    bool operator==(const ProcessInfo&) const = default;
};

}  // namespace Korvel::Meterix
