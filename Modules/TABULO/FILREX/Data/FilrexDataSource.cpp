#include "Modules/TABULO/FILREX/Data/FilrexDataSource.h"

#include "Base/Common/DataAccess/DataBaseV2.h"
#include "Base/Common/Util/Logger.h"
#include "Modules/TABULO/DataAccess/SentenceCells.h"

#include <boost/format.hpp>

#include <exception>

namespace Korvel::Tabulo::V2 {

using Korvel::Common::V2::DataBase;

std::string FilrexDataSource::DateColumn(TimePointStatus column) {
    switch (column) {
        case TimePointStatus::BEGIN: return "date_begin";
        case TimePointStatus::MODIFIED: return "date_modified";
        case TimePointStatus::END: return "date_end";
    }
    return "unknown";
}

FilrexStatus FilrexDataSource::GetStatus() {
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence("SELECT id_state_harverting FROM FILREX2_CURRENT_STATUS");
        if (rows.empty() || rows.front().empty()) return FilrexStatus::NONE;
        const auto value = CellInteger(rows.front().front());
        return static_cast<FilrexStatus>(value);
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable to Get Status FILREX: %1%") % error.what());
        return FilrexStatus::NONE;
    }
}

bool FilrexDataSource::SetStatus(FilrexStatus status, std::int64_t unixSeconds, TimePointStatus column) {
    // The column name comes from the fixed list above, never from outside; the values are bound.
    const std::string dateColumn = DateColumn(column);
    const auto state = static_cast<std::int32_t>(status);
    const auto time = static_cast<std::int32_t>(unixSeconds);
    try {
        DataBase unit;
        const auto rows = unit.ExecuteSentence("SELECT id FROM FILREX2_CURRENT_STATUS WHERE id = 1");
        if (rows.empty()) {
            unit.ExecuteSentence("INSERT OR IGNORE INTO FILREX2_CURRENT_STATUS (id, id_state_harverting, " +
                                     dateColumn + ") VALUES (1, {1}, {2})",
                                 {state, time});
        } else {
            unit.ExecuteSentence(
                "UPDATE FILREX2_CURRENT_STATUS SET id_state_harverting = {1}, " + dateColumn + " = {2} WHERE id = 1",
                {state, time});
        }
        unit.Commit();
        return true;
    } catch (const std::exception& error) {
        KLOG_ERR(boost::format("Unable to Insert FILREX Status: %1%") % error.what());
        return false;
    }
}

}  // namespace Korvel::Tabulo::V2
