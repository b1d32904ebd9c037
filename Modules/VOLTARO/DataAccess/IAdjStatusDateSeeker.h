#pragma once

#include <chrono>
#include <optional>

namespace Korvel::Voltaro {

/// Keeper of the date of the last power-status adjustment.
class IAdjStatusDateSeeker {
public:
    /// The stored date; empty when none is stored.
    virtual std::optional<std::chrono::system_clock::time_point> GetLastAdjStatusChangeDate() = 0;
    /// Removes the stored date; false when that failed.
    virtual bool DeleteLastAdjStatusChangeDate() = 0;
    /// Stores the date; false when that failed.
    virtual bool SetLastAdjStatusChangeDate(std::chrono::system_clock::time_point date) = 0;

protected:
    ~IAdjStatusDateSeeker() = default;
};

}  // namespace Korvel::Voltaro
