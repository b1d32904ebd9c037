#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <chrono>
#include <list>

namespace Korvel::Tabulo {

/// One store application (element of "storeSoftware"); identified by its program id.
class StoreSoftwareInfo : public Korvel::Common::ISerializerJson {
public:
    using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

    wxString architecture;
    wxString display;
    /// Installation time (milliseconds in the document: a sub-millisecond part is not written).
    TimePoint date{};
    wxString installPath;
    std::list<wxString> languages;
    wxString manufacturer;
    wxString name;
    bool patch = false;
    wxString programId;
    bool systemComponent = false;
    wxString uninstallString;
    wxString version;

    StoreSoftwareInfo() = default;
    /// Reads the stored element; "date" from milliseconds (0 when it is not a whole number).
    explicit StoreSoftwareInfo(const boost::property_tree::ptree& tree);

    /// The twelve members; null when the program id is empty, "languages" null when empty.
    operator json::JSON() const override;

    /// All twelve fields equal, the date in full.
    bool operator==(const StoreSoftwareInfo& other) const;
    bool operator!=(const StoreSoftwareInfo& other) const { return !(*this == other); }
    bool HasSameKey(const StoreSoftwareInfo& other) const { return programId == other.programId; }

    /// The texts of the child "languages" (none when it is missing).
    static std::list<wxString> LoadLanguagesFromTree(const boost::property_tree::ptree& tree);
};

}  // namespace Korvel::Tabulo
