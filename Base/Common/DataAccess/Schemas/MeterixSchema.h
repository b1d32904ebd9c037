#pragma once

namespace Korvel::Common::V2 {

/// Creates the METERIX tables of the agent database at the service's start.
class MeterixSchema {
public:
    /// Creates the missing tables in order; false when a table could not be created.
    static bool CreateMeterixTables();
};

}  // namespace Korvel::Common::V2
