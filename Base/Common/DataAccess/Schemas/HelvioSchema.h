#pragma once

namespace Korvel::Common::V2 {

/// Creates the HELVIO tables of the agent database at the service's start.
class HelvioSchema {
public:
    /// Creates the missing tables in order; false when a table could not be created.
    static bool CreateHelvioTables();
};

}  // namespace Korvel::Common::V2
