// The status and tracking operations of the store: the policy flags, the USB and forbidden-program
// tracks and the power-status history.
#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/DataAccess/SentenceCells.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/VOLTARO/DataAccess/StoreCells.h"
#include "Modules/VOLTARO/DataAccess/StoreRetry.h"
#include "Modules/VOLTARO/DataAccess/VoltaroDataSource.h"

#include <boost/format.hpp>

#include <algorithm>

namespace Korvel::Voltaro::V2 {

using namespace StoreCells;

namespace {

/// A named value of VOLTARO_DATA as a 32-bit number; -1 when there is none or the read gave up.
std::int32_t Flag(const char* name, const char* failure) {
    return static_cast<std::int32_t>(ReadOr<std::int64_t>(
        -1, failure, "SELECT value FROM VOLTARO_DATA WHERE name = {1} ORDER BY id", {std::string(name)}));
}

StatusInfo Status(const Korvel::Common::V2::SentenceRow& row) {
    StatusInfo status;
    status.id = std::get<std::int32_t>(row.at(0));
    status.status = std::get<std::int32_t>(row.at(1));
    status.date = std::get<std::int32_t>(row.at(2));
    return status;
}

std::optional<StatusInfo> OneStatus(const std::string& order) {
    DataBase unit;
    const auto rows =
        unit.ExecuteSentence("SELECT id, status, date FROM VOLTARO_POWER_STATUS ORDER BY date " + order + " LIMIT 1");
    if (rows.empty()) return std::nullopt;
    return Status(rows.front());
}

}  // namespace

std::int32_t VoltaroDataSource::GetUsbStatus() { return Flag(USB_STORAGE_ALLOWED, "Unable to Get USB status: %1%"); }

std::int32_t VoltaroDataSource::GetPowerStatus() { return Flag(POWER_ALLOWED, "Unable to Get power status: %1%"); }

std::int32_t VoltaroDataSource::GetForbiddenProgramsStatus() {
    return Flag(FORBIDDEN_PROGRAMS_ALLOWED, "Unable to Get forbidden programs status: %1%");
}

std::int32_t VoltaroDataSource::GetLastInventoryRequest() {
    return Flag(LAST_INVENTORY_REQUEST, "Unable to Get VOLTARO_LAST_INVENTORY_REQUEST : %1%");
}

std::int32_t VoltaroDataSource::GetLastRequestPowerStatus() {
    return Flag(LAST_REQUEST_TRACK_POWER, "Unable to Get LAST REQUEST TRACK POWER status: %1%");
}

std::int32_t VoltaroDataSource::GetLastTrackUSBTable() {
    return ReadOr<std::int32_t>(-1, "Unable to Get last USB track: %1%",
                                "SELECT date FROM VOLTARO_TRACK_USB ORDER BY id DESC LIMIT 1", {});
}

std::int32_t VoltaroDataSource::GetLastCountTrackUSBTable() {
    // The one reader whose failure value (0) is not its no-row value (-1).
    const auto result = StoreRetry::Run("Unable to Get las count from usb table: %1%", [] {
        return FirstCell<std::int32_t>("SELECT number_try FROM VOLTARO_TRACK_USB ORDER BY id DESC LIMIT 1", {});
    });
    if (!result) return 0;
    return *result ? **result : -1;
}

bool VoltaroDataSource::SetTrackUSBTable(std::int32_t date, std::int32_t attempts, std::int32_t planRowId,
                                         std::int32_t rowId) {
    if (planRowId == -1) return false;
    std::exception_ptr error;
    const auto result = StoreRetry::Run(
        "Unable to set usb table VOLTARO: %1%",
        [&] {
            DataBase unit;
            const auto rows = unit.ExecuteSentence(
                "SELECT count(*) FROM VOLTARO_TRACK_USB WHERE id_power_policy = {1} AND id = {2}", {planRowId, rowId});
            const std::int64_t count = rows.empty() || rows.front().empty() ? 0 : CountCell(rows.front().front());
            if (count < 1)
                unit.ExecuteSentence(
                    "INSERT OR IGNORE INTO VOLTARO_TRACK_USB (id_power_policy, date, number_try) VALUES ({1}, {2}, "
                    "{3})",
                    {planRowId, date, attempts});
            else
                unit.ExecuteSentence(
                    "UPDATE VOLTARO_TRACK_USB SET number_try = {1}, date = {2} WHERE id_power_policy = {3} AND id = "
                    "{4}",
                    {attempts, date, planRowId, rowId});
            unit.Commit();
            return true;
        },
        error);
    if (!result) std::rethrow_exception(error);
    return true;
}

std::int32_t VoltaroDataSource::GetLastIDTrackUSBTable() {
    return ReadOr<std::int32_t>(-1, "Unable to Get last ID from track USB table: %1%",
                                "SELECT id FROM VOLTARO_TRACK_USB ORDER BY id DESC LIMIT 1", {});
}

std::int32_t VoltaroDataSource::GetLastIDTrackSoftwareTable() {
    return ReadOr<std::int32_t>(-1, "Unable to Get last ID from track FORBIDDEN PROGRAMS table: %1%",
                                "SELECT id FROM VOLTARO_TRACK_FORBIDDEN_PROGRAMS ORDER BY id DESC LIMIT 1", {});
}

std::int32_t VoltaroDataSource::GetLastIDTrackPowerTable() {
    return ReadOr<std::int32_t>(-1, "Unable to Get last ID from track power table: %1%",
                                "SELECT id FROM VOLTARO_POWER_STATUS ORDER BY id DESC LIMIT 1", {});
}

std::int32_t VoltaroDataSource::GetUsbTrack() {
    DataBase unit;
    std::int64_t sum = 0;
    for (const auto& row : unit.ExecuteSentence("SELECT number_try FROM VOLTARO_TRACK_USB"))
        sum += std::get<std::int32_t>(row.at(0));
    return sum == 0 ? -1 : static_cast<std::int32_t>(sum);
}

std::int32_t VoltaroDataSource::GetLastStatusPowerTrack(std::int32_t time) {
    return ReadOr<std::int32_t>(-1, "Unable to Get last status in power track : %1%",
                                "SELECT status FROM VOLTARO_POWER_STATUS WHERE date <= {1} ORDER BY date ASC LIMIT 1",
                                {time});
}

std::int32_t VoltaroDataSource::GetFirstDatePowerStatus() {
    return ReadOr<std::int32_t>(-1, "Unable to Get last first date in power track : %1%",
                                "SELECT date FROM VOLTARO_POWER_STATUS ORDER BY date ASC LIMIT 1", {});
}

std::optional<StatusInfo> VoltaroDataSource::GetFirstStatusPowerTrack() { return OneStatus("ASC"); }

std::optional<StatusInfo> VoltaroDataSource::GetLastStatusPowerTrack() { return OneStatus("DESC"); }

std::vector<StatusInfo> VoltaroDataSource::GetPowerTrack() {
    // A month of a status a minute is 43,200 rows: each goes into the list as it is stepped, in
    // storage order, without a table of all rows in between. The date has no index, so the date
    // order is made here; stored in order, as the tracker stores them, the rows are only checked
    // (equal dates stay in storage order).
    std::vector<StatusInfo> track;
    {
        DataBase unit;
        const auto count = unit.ExecuteSentence("SELECT count(*) FROM VOLTARO_POWER_STATUS");
        if (!count.empty() && !count.front().empty())
            track.reserve(static_cast<std::size_t>(
                std::max<std::int64_t>(0, Korvel::Common::V2::CellNumber(count.front().front()))));
        unit.ReadSentence("SELECT id, status, date FROM VOLTARO_POWER_STATUS ORDER BY id", {},
                          [&](const Korvel::Common::V2::SentenceRow& row) {
                              track.push_back(Status(row));
                              return true;
                          });
    }
    const auto earlier = [](const StatusInfo& a, const StatusInfo& b) { return a.date < b.date; };
    if (!std::is_sorted(track.begin(), track.end(), earlier)) std::stable_sort(track.begin(), track.end(), earlier);
    return track;
}

bool VoltaroDataSource::SetPowerStatusTable(std::int32_t status, std::int32_t date) {
    return StoreRetry::Run("Unable to set Power Status Table VOLTARO: %1%",
                           [&] {
                               DataBase unit;
                               unit.ExecuteSentence("INSERT INTO VOLTARO_POWER_STATUS (status, date) VALUES ({1}, {2})",
                                                    {status, date});
                               unit.Commit();
                               return true;
                           })
        .value_or(false);
}

std::vector<ForbiddenProgramsTrackInfo> VoltaroDataSource::GetForbiddenProgramTrack() {
    DataBase unit;
    std::vector<ForbiddenProgramsTrackInfo> track;
    for (const auto& row : unit.ExecuteSentence(
             "SELECT forbidden_programs, number_try FROM VOLTARO_TRACK_FORBIDDEN_PROGRAMS ORDER BY id"))
        track.push_back({std::get<std::string>(row.at(0)), std::get<std::int32_t>(row.at(1))});
    return track;
}

std::int32_t VoltaroDataSource::CheckCountForbiddenPrograms(const std::string& name) {
    return ReadOr<std::int32_t>(
        -1, "Unable CheckCountForbiddenPrograms - %1%",
        "SELECT number_try FROM VOLTARO_TRACK_FORBIDDEN_PROGRAMS WHERE forbidden_programs = {1} ORDER BY id", {name},
        "Unable CheckCountForbiddenPrograms- %1%");
}

bool VoltaroDataSource::SetTrackForbiddenPrograms(const std::string& name, std::int32_t count) {
    std::exception_ptr error;
    const auto result = StoreRetry::Run(
        "Unable to set forbiddenprogram table VOLTARO: %1%",
        [&] {
            DataBase unit;
            KLOG_DBG(boost::format("count %1% %2%") % count % name);
            std::int32_t next = 1;
            if (count < 1) {
                unit.ExecuteSentence(
                    "INSERT OR IGNORE INTO VOLTARO_TRACK_FORBIDDEN_PROGRAMS (forbidden_programs, number_try) "
                    "VALUES ({1}, 1)",
                    {name});
            } else {
                next = count + 1;
                unit.ExecuteSentence(
                    "UPDATE VOLTARO_TRACK_FORBIDDEN_PROGRAMS SET number_try = {1} WHERE forbidden_programs = {2}",
                    {next, name});
            }
            unit.Commit();
            KLOG_DBG(boost::format("Forbidden Software:  %1% --- count : %2%") % name % next);
            return true;
        },
        error);
    if (!result) std::rethrow_exception(error);
    return true;
}

}  // namespace Korvel::Voltaro::V2
