#pragma once

namespace Korvel::Common::V2 {

/// Creates the PATCHRO tables of the agent database at the service's start.
class PatchroSchema {
public:
    /// Creates the missing tables in order; false when a table could not be created.
    static bool CreatePatchroTables();
};

}  // namespace Korvel::Common::V2
