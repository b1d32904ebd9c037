#include "Modules/VOLTARO/ForbiddenPrograms/ForbiddenProgramsSection.h"

#include "Modules/VOLTARO/DataAccess/StoreRetry.h"
#include "Modules/VOLTARO/DataAccess/VoltaroDataSource.h"

namespace Korvel::Voltaro {

std::vector<ForbiddenProgramsTrackInfo> ForbiddenProgramsSection::GetForbiddenProgramsInfo() {
    std::exception_ptr ignored;
    return V2::StoreRetry::Run(
               "unable GetForbiddenProgramsInfo - %1%", "unable GetForbiddenProgramsInfo - %1%",
               [] {
                   std::vector<ForbiddenProgramsTrackInfo> programs;
                   for (const auto& row : V2::VoltaroDataSource::GetForbiddenProgramTrack())
                       programs.push_back({row.name, row.times});
                   return programs;
               },
               ignored)
        .value_or(std::vector<ForbiddenProgramsTrackInfo>());
}

}  // namespace Korvel::Voltaro
