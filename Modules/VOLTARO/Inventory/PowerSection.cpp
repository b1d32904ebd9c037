#include "Modules/VOLTARO/Inventory/PowerSection.h"

#include "Base/Common/Platform/Platform.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/VOLTARO/DataAccess/VoltaroDataSource.h"

#include <boost/format.hpp>

#include <algorithm>
#include <chrono>

namespace Korvel::Voltaro {

namespace {

wxDateTime At(std::int64_t seconds) { return wxDateTime(static_cast<time_t>(seconds)); }

std::int64_t Ticks(const wxDateTime& time) { return static_cast<std::int64_t>(time.GetValue().GetValue() / 1000); }

std::string Text(const wxDateTime& time) { return time.Format().ToStdString(); }

/// The local start of the hour of the time.
wxDateTime HourStart(const wxDateTime& time) {
    wxDateTime start = time;
    start.SetMinute(0);
    start.SetSecond(0);
    start.SetMillisecond(0);
    return start;
}

/// The local midnight of the time's day.
wxDateTime Midnight(const wxDateTime& time) {
    wxDateTime midnight = time;
    midnight.ResetTime();
    return midnight;
}

bool Within(std::int64_t value, std::int64_t from, std::int64_t to) { return value >= from && value <= to; }

}  // namespace

PowerSection::PowerSection(std::map<int, std::map<int, int>> planMap) : _planMap(std::move(planMap)) {}

std::vector<DailyHistoryInfo> PowerSection::GetEnergyInfo() {
    const long lastRequest = V2::VoltaroDataSource::GetLastInventoryRequest();
    Track track = V2::VoltaroDataSource::GetPowerTrack();
    return GetEnergyInfo(lastRequest, track);
}

std::vector<DailyHistoryInfo> PowerSection::GetEnergyInfo(long lastRequest, Track& track) {
    _now =
        At(std::chrono::duration_cast<std::chrono::seconds>(Korvel::Common::Platform::Clock().Now().time_since_epoch())
               .count());
    std::vector<DailyHistoryInfo> days;
    if (track.empty()) {
        KLOG_ERR("There are not data for power track");
        return days;
    }
    const auto earlier = [](const StatusInfo& a, const StatusInfo& b) { return a.date < b.date; };
    if (!std::is_sorted(track.begin(), track.end(), earlier)) std::sort(track.begin(), track.end(), earlier);
    // Without a request on record (-1) the history starts with the track; -1 as a time would also be
    // the date library's invalid date.
    wxDateTime day = HourStart(At(lastRequest < 0 ? track.front().date : lastRequest));
    Iterator position = track.begin();
    while (!day.IsLaterThan(_now) && position != track.end()) {
        position = ConsolidateConsumptionByDay(days, position, track.begin(), track.end(), day);
        day = Midnight(day) + wxDateSpan::Day();
    }
    return days;
}

PowerSection::Iterator PowerSection::ConsolidateConsumptionByDay(std::vector<DailyHistoryInfo>& days, Iterator position,
                                                                 Iterator first, Iterator last, const wxDateTime& day) {
    DailyHistoryInfo record;
    record.date = Ticks(day);
    KLOG_INF(boost::format("Reporting day on  %1% ") % Text(day));
    position = ConsolidateConsumptionByHour(record, position, first, last);
    record.date = Ticks(Midnight(day));
    days.push_back(std::move(record));
    return position;
}

PowerSection::Iterator PowerSection::LocateTrackIter(const wxDateTime& instant, Iterator position, Iterator first,
                                                     Iterator last) {
    const std::int64_t at = Ticks(instant);
    while (position != last && position->date < at) ++position;
    while (position != last && position->date > at && position != first) --position;
    if (position != last) ++position;
    if (position == last) --position;
    return position;
}

PowerSection::Iterator PowerSection::ConsolidateConsumptionByHour(DailyHistoryInfo& day, Iterator position,
                                                                  Iterator first, Iterator last) {
    wxDateTime start = At(day.date);
    const wxDateTime nextMidnight = Midnight(start) + wxDateSpan::Day();
    const wxDateTime dayEnd = nextMidnight.IsEarlierThan(_now) ? nextMidnight : _now;
    StatusInfo previous;
    if (position != last) {
        previous = *position;
        position = LocateTrackIter(start, position, first, last);
        if (position != first) previous = *std::prev(position);
        const wxDateTime previousHour = HourStart(At(previous.date));
        if (previousHour.IsLaterThan(start)) start = previousHour;
        position = LocateTrackIter(start, position, first, last);
    }
    while (start.IsEarlierThan(dayEnd) && position != last) {
        const wxDateTime hourLater = start + wxTimeSpan::Hour();
        const wxDateTime hourEnd = hourLater.IsEarlierThan(dayEnd) ? hourLater : dayEnd;
        const int plan = GetPolicyID(start.GetWeekDay(), start.GetHour());
        if (plan == -1) {
            position = LocateTrackIter(hourEnd, position, first, last);
        } else {
            ConsumptionHistoryInfo record;
            record.planId = plan;
            record.date = Ticks(start);
            KLOG_DBG(boost::format("track processing time %1%") % Text(start));
            StatusInfo current = *position;
            const std::int64_t from = Ticks(start);
            const std::int64_t to = Ticks(hourEnd);
            if (position != first) {
                previous = *std::prev(position);
                KLOG_DBG(boost::format("previous status time %1%") % Text(At(previous.date)));
                KLOG_DBG(boost::format("current status time %1%") % Text(At(current.date)));
                while (Within(current.date, from, to) || Within(previous.date, from, to) ||
                       (previous.date <= from && current.date >= to)) {
                    CalculateDelta(record, start, hourEnd, previous, current);
                    if (std::next(position) == last) break;
                    ++position;
                    previous = *std::prev(position);
                    current = *position;
                    KLOG_DBG(boost::format("current status time %1% in loop") % Text(At(current.date)));
                    KLOG_DBG(boost::format("previous status time  %1% in loop") % Text(At(previous.date)));
                }
            }
            position = LocateTrackIter(hourEnd, position, first, last);
            if (std::next(position) == last && position->date < to) {
                KLOG_DBG(boost::format("current status time %1% at last datum") % Text(hourEnd));
                KLOG_DBG(boost::format("previous status time  %1% at last datum") % Text(At(position->date)));
                StatusInfo closing;
                closing.date = to;
                CalculateDelta(record, start, hourEnd, *position, closing);
            }
            day.hours.push_back(record);
        }
        start += wxTimeSpan::Hour();
    }
    return position;
}

int PowerSection::GetPolicyID(int weekday, int hour) const {
    const auto day = _planMap.find(weekday);
    if (day == _planMap.end()) return -1;
    const auto entry = day->second.find(hour);
    return entry == day->second.end() ? -1 : entry->second;
}

void PowerSection::CalculateDelta(ConsumptionHistoryInfo& hour, const wxDateTime& from, const wxDateTime& to,
                                  const StatusInfo& previous, const StatusInfo& current) {
    const std::int64_t begin = std::max(previous.date, Ticks(from));
    const std::int64_t end = std::min(current.date, Ticks(to));
    IncrementateStateTime(hour, static_cast<float>(static_cast<double>(end - begin) / 60.0), previous);
}

void PowerSection::IncrementateStateTime(ConsumptionHistoryInfo& hour, float minutes, const StatusInfo& status) {
    switch (status.status) {
        case 2:
            hour.on += minutes;
            KLOG_DBG(boost::format("Time on %1% ") % hour.on);
            break;
        case 3:
            hour.off += minutes;
            KLOG_DBG(boost::format("Time off %1% ") % hour.off);
            break;
        case 4:
            hour.sleep += minutes;
            KLOG_DBG(boost::format("Time sleep %1% ") % hour.sleep);
            break;
        default:
            hour.on += minutes;
            KLOG_DBG(boost::format("Time on status unknown %1% ") % hour.on);
            break;
    }
}

}  // namespace Korvel::Voltaro
