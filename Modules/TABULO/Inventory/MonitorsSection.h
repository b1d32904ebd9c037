#pragma once

#include "Base/Common/IdentificationSystem/FirstInventory/ISection.h"
#include "Modules/TABULO/Entities/MonitorInfo.h"

#include <list>
#include <string>

namespace Korvel::Tabulo {

/// The displays of the EDID blocks in the hardware registry (as ioreg prints them), or, when there
/// is none, of system_profiler's display list.
class MonitorsSection : public Korvel::Common::ISection<std::list<MonitorInfo>> {
public:
    static constexpr const char* EDID_COMMAND =
        "ioreg -l | grep IODisplayEDID | sed -e's/<//g' -e's/>//g' -e's/ //g' | awk -F= '{print $2}'";
    static constexpr const char* DISPLAYS_COMMAND = "system_profiler -xml SPDisplaysDataType";
    /// The fewest hex digits of an EDID line that reach the tag of its fourth descriptor.
    static constexpr std::size_t MINIMUM_EDID_DIGITS = 222;
    /// The vendor identifier at which the display list is no longer read.
    static constexpr const char* UNKNOWN_VENDOR = "756e6b6e";

    /// Appends one record per EDID line, or per display of the fallback list.
    void GetInfo(std::list<MonitorInfo>& displays) override;

    /// Appends one record per EDID line; a line too short for its descriptors is logged and passed over.
    static void ParseEdidLines(const std::string& lines, std::list<MonitorInfo>& displays);
    /// The display of one EDID line of at least MINIMUM_EDID_DIGITS digits.
    static MonitorInfo DecodeEdid(const std::string& edid);
    /// Appends the displays of system_profiler's display list; false when it stopped at the unknown
    /// vendor. Throws the parser's errors.
    static bool ParseDisplayList(const std::string& listing, std::list<MonitorInfo>& displays);
};

}  // namespace Korvel::Tabulo
