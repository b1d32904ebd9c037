#pragma once

#include "Modules/TABULO/FILREX/Data/FilrexBuffer.h"
#include "Modules/TABULO/FILREX/Data/FilrexFileInfo.h"
#include "Modules/TABULO/FILREX/Data/FilrexStatus.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel::Tabulo::V2 {

/// The file harvest's tables; each operation opens its own units of work. The run state lives in
/// the single row (id 1) of FILREX2_CURRENT_STATUS. The baseline is FILREX2_LAST_INVENTORY with its
/// folder, extension and company tables; an incremental scan goes to their *_TEMP twins.
class FilrexDataSource {
public:
    /// Replaces the target tables (main, or *_TEMP when `incremental`) by the buffer, in one unit of
    /// work: on any failure everything is rolled back, the previous list stays, the step's line is
    /// logged and the answer is false. Apostrophes in the texts are stored as blanks.
    static bool SaveBuffer(const FilrexBuffer& buffer, bool incremental);
    /// Every baseline file whose folder, extension and company rows exist (unsorted); empty on error.
    static std::vector<FilrexFileRow> GetLastInventory();
    /// Files of the last incremental scan whose absolute path is not in the baseline.
    static std::vector<FilrexFileRow> getNewFiles();
    /// Baseline files whose absolute path is not in the last incremental scan.
    static std::vector<FilrexFileRow> getRemoveFiles();
    /// Files of the last incremental scan whose baseline row (same absolute path) has another
    /// modification time; one row per such pair.
    static std::vector<FilrexFileRow> getModifiedFiles();

    /// The four listings above.
    enum class Listing { Last, New, Removed, Modified };
    /// The statement of a listing (fixed text, no values).
    static std::string ListingSentence(Listing listing);

    /// The stored run state; NONE without a row, and NONE (logged) when the query fails.
    static FilrexStatus GetStatus();
    /// Stores the state and writes `unixSeconds` into the named date column, inserting row 1 when
    /// missing; the other date columns keep their values. False (logged, nothing committed) on error.
    static bool SetStatus(FilrexStatus status, std::int64_t unixSeconds, TimePointStatus column);

    /// The column name of a date kind ("unknown" for any other value).
    static std::string DateColumn(TimePointStatus column);
};

}  // namespace Korvel::Tabulo::V2
