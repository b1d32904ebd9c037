#include "Modules/VOLTARO/DataAccess/AdjStatusDateDBSeeker.h"

#include "Modules/VOLTARO/DataAccess/VoltaroDataSource.h"

namespace Korvel::Voltaro {

using std::chrono::milliseconds;
using std::chrono::system_clock;

std::optional<system_clock::time_point> AdjStatusDateDBSeeker::GetLastAdjStatusChangeDate() {
    const auto stored = V2::VoltaroDataSource::GetDataTable(DB_DATE_ADJUST_STATUS_DATE);
    if (!stored) return std::nullopt;
    return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(milliseconds(*stored)));
}

bool AdjStatusDateDBSeeker::DeleteLastAdjStatusChangeDate() {
    return V2::VoltaroDataSource::DeleteDataTable(DB_DATE_ADJUST_STATUS_DATE);
}

bool AdjStatusDateDBSeeker::SetLastAdjStatusChangeDate(system_clock::time_point date) {
    return V2::VoltaroDataSource::SetDataTable(
        std::chrono::duration_cast<milliseconds>(date.time_since_epoch()).count(), DB_DATE_ADJUST_STATUS_DATE);
}

}  // namespace Korvel::Voltaro
