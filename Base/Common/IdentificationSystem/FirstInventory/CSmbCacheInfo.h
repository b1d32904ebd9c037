#pragma once

#include "Base/Common/DataAccess/JSON.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <string>

namespace Korvel::Common {

/// One cache of a processor.
class CSmbCacheInfo {
public:
    /// Socket designation of the cache.
    std::string name;
    /// "Internal", "External", "Reserved", "Unknown" or "Invalid".
    std::string location;
    /// 1 for a first-level cache.
    std::int8_t level = 0;
    /// Size in bytes; a stored size beyond 32 signed bits reads as 0.
    std::int64_t size = 0;
    bool enabled = false;

    CSmbCacheInfo() = default;
    /// Reads one stored cache object; never fails.
    explicit CSmbCacheInfo(const boost::property_tree::ptree& tree);

    /// Its object inside a processor's JSON: "enabled", "level", "location", "name", "size".
    json::JSON Json() const;

    bool operator==(const CSmbCacheInfo& other) const = default;
};

}  // namespace Korvel::Common
