#pragma once

#include <cstdint>

namespace Korvel::Voltaro {

/// One row of the power-status history: a status code (a VOLTARO_STATUS row) from a time on.
class StatusInfo {
public:
    /// 1 Unknown, 2 On, 3 Off, 4 Sleep.
    std::int32_t status = 1;
    std::int32_t id = 0;
    /// Kept for the records' layout; the store neither sets nor reads them.
    std::int32_t reserved = 0;
    std::int64_t reservedWide = 0;
    /// Unix seconds.
    std::int64_t date = 0;
};

}  // namespace Korvel::Voltaro
