#pragma once

namespace Korvel::Common::V2 {

/// Creates the TABULO tables of the agent database at the service's start.
class TabuloSchema {
public:
    /// Creates the missing tables in order; false when a table could not be created.
    static bool CreateTabuloTables();
};

}  // namespace Korvel::Common::V2
