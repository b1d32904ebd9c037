#pragma once

namespace Korvel::Common::V2 {

/// Creates the SERVER_DATA table of the agent database at the service's start.
class ServerDataSchema {
public:
    /// Creates the table when it is missing; false when it could not be created.
    static bool CreateServerDataTables();
};

}  // namespace Korvel::Common::V2
