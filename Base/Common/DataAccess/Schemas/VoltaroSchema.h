#pragma once

namespace Korvel::Common::V2 {

/// Creates the VOLTARO tables of the agent database at the service's start.
class VoltaroSchema {
public:
    /// Creates the missing tables in order; false when a table could not be created.
    static bool CreateVoltaroTables();
};

}  // namespace Korvel::Common::V2
