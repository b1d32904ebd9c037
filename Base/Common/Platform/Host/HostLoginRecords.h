#pragma once

#include "Base/Common/Platform/ILoginRecords.h"

namespace Korvel::Common::Platform::Host {

/// The records of the utmp file at SystemPath("/var/run/utmp"), read with the C library's utmpx
/// calls under one process-wide lock.
class HostLoginRecords : public ILoginRecords {
public:
    std::vector<LoginRecord> Entries() const override;
};

}  // namespace Korvel::Common::Platform::Host
