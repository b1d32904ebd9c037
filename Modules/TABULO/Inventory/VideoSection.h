#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/ISection.h"
#include "Modules/TABULO/Entities/VideoInfo.h"

#include <list>
#include <string>

namespace Korvel::Tabulo {

/// The video cards: every graphics accelerator of the hardware registry with its parent's model,
/// completed by the display and hardware reports of system_profiler.
class VideoSection : public Korvel::Common::ISection<std::list<VideoInfo>> {
public:
    static constexpr const char* ACCELERATOR_CLASS = "IOAccelerator";
    static constexpr const char* DISPLAYS_REPORT = "system_profiler SPDisplaysDataType";
    static constexpr const char* HARDWARE_REPORT = "system_profiler SPHardwareDataType";

    /// Appends one record per accelerator that qualifies, in registry order.
    void GetInfo(std::list<VideoInfo>& cards) override;

    /// The shell line that prints, of the report's first line containing `label` in any letter
    /// case, the text between its first and second colon.
    static std::string ReportLine(const char* report, const char* label);
};

}  // namespace Korvel::Tabulo
