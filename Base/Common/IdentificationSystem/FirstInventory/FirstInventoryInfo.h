#pragma once

namespace Korvel::Common {

/// The first inventory of the computer; the shared records only pass it on. Its fields belong to
/// the inventory records.
class FirstInventoryInfo {
public:
    FirstInventoryInfo() = default;
    virtual ~FirstInventoryInfo() = default;
    FirstInventoryInfo(const FirstInventoryInfo&) = default;
    FirstInventoryInfo& operator=(const FirstInventoryInfo&) = default;
};

}  // namespace Korvel::Common
