#pragma once

namespace Korvel::Common::V2 {

/// The creation order of every module's tables in the agent database.
class DataBaseSchema {
public:
    /// Runs the six schemas in order, stopping at the first that fails; true when all succeeded.
    static bool CreateTables();
};

}  // namespace Korvel::Common::V2
