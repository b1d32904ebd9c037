#pragma once

#include "Modules/VOLTARO/Entities/ForbiddenPrograms/ForbiddenProgramsTrackInfo.h"

#include <vector>

namespace Korvel::Voltaro {

/// The forbidden-program part of the power inventory.
class ForbiddenProgramsSection {
public:
    /// The programs met and how often; empty when the track cannot be read.
    std::vector<ForbiddenProgramsTrackInfo> GetForbiddenProgramsInfo();
};

}  // namespace Korvel::Voltaro
