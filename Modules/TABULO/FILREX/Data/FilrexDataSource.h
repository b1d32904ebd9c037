#pragma once

#include "Modules/TABULO/FILREX/Data/FilrexStatus.h"

#include <cstdint>
#include <string>

namespace Korvel::Tabulo::V2 {

/// The file harvest's tables; each operation opens its own units of work. The run state lives in
/// the single row (id 1) of FILREX2_CURRENT_STATUS.
class FilrexDataSource {
public:
    /// The stored run state; NONE without a row, and NONE (logged) when the query fails.
    static FilrexStatus GetStatus();
    /// Stores the state and writes `unixSeconds` into the named date column, inserting row 1 when
    /// missing; the other date columns keep their values. False (logged, nothing committed) on error.
    static bool SetStatus(FilrexStatus status, std::int64_t unixSeconds, TimePointStatus column);

    /// The column name of a date kind ("unknown" for any other value).
    static std::string DateColumn(TimePointStatus column);
};

}  // namespace Korvel::Tabulo::V2
