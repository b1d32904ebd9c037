#pragma once

#include "Modules/TABULO/DataAccess/IOSTypeSeeker.h"

namespace Korvel::Tabulo {

/// The device kind stored in the agent's "DATA" table under "OPERATING_SYSTEM_TYPE".
class OSTypeDBSeeker : public IOSTypeSeeker {
public:
    /// -1 without a stored kind or for a text that names none.
    std::int32_t GetOSType() const override;
};

}  // namespace Korvel::Tabulo
