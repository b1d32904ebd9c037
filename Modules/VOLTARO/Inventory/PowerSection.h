#pragma once

#include "Modules/VOLTARO/Entities/Energy/ConsumptionHistoryInfo.h"
#include "Modules/VOLTARO/Entities/Energy/DailyHistoryInfo.h"
#include "Modules/VOLTARO/Entities/Energy/StatusInfo.h"

#include <wx/datetime.h>

#include <map>
#include <vector>

namespace Korvel::Voltaro {

/// Turns the power-status history into the consumption part of the power inventory: for each day
/// since the last inventory request and each hour the energy plan covers, the minutes on, off and
/// asleep. Every calendar step uses the local time zone.
class PowerSection {
public:
    using Track = std::vector<StatusInfo>;
    using Iterator = Track::iterator;

    /// Weekday (0 Sunday) → hour → plan id.
    explicit PowerSection(std::map<int, std::map<int, int>> planMap);

    /// The days since the stored last inventory request, over the stored history.
    std::vector<DailyHistoryInfo> GetEnergyInfo();
    /// The days from the hour of `lastRequest` to now over `track`, which is sorted in place.
    std::vector<DailyHistoryInfo> GetEnergyInfo(long lastRequest, Track& track);
    /// Builds the day that begins at `day` and appends it; the new position.
    Iterator ConsolidateConsumptionByDay(std::vector<DailyHistoryInfo>& days, Iterator position, Iterator first,
                                         Iterator last, const wxDateTime& day);
    /// Fills the hours of one day; the new position.
    Iterator ConsolidateConsumptionByHour(DailyHistoryInfo& day, Iterator position, Iterator first, Iterator last);
    /// The row just after the last one at or before the instant (see the algorithm's edge rules).
    Iterator LocateTrackIter(const wxDateTime& instant, Iterator position, Iterator first, Iterator last);
    /// The plan id of that hour; -1 when the plan has none.
    int GetPolicyID(int weekday, int hour) const;
    /// Adds the overlap of the interval from `previous` to `current` with [from, to] to the status
    /// of `previous`.
    void CalculateDelta(ConsumptionHistoryInfo& hour, const wxDateTime& from, const wxDateTime& to,
                        const StatusInfo& previous, const StatusInfo& current);
    /// Adds minutes to the counter of the status (any code but 3 and 4 counts as on).
    void IncrementateStateTime(ConsumptionHistoryInfo& hour, float minutes, const StatusInfo& status);

private:
    std::map<int, std::map<int, int>> _planMap;
    /// The present time of the running GetEnergyInfo call.
    wxDateTime _now;
};

}  // namespace Korvel::Voltaro
