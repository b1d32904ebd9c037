#pragma once

#include "Base/Common/Entities/ISerializerJson.h"

#include <wx/string.h>
#include <boost/property_tree/ptree_fwd.hpp>

namespace Korvel::Tabulo {

/// One start-up command (element of "startupCommand"); identified by its name.
class RunCommandInfo : public Korvel::Common::ISerializerJson {
public:
    wxString name;
    wxString command;
    wxString type;
    wxString path;

    RunCommandInfo() = default;
    /// Reads the stored element (texts as UTF-8, 8-bit when not; empty when missing); never fails.
    explicit RunCommandInfo(const boost::property_tree::ptree& tree);

    /// {"command", "name", "path", "type"}.
    operator json::JSON() const override;

    bool operator==(const RunCommandInfo& other) const;
    bool operator!=(const RunCommandInfo& other) const { return !(*this == other); }
    bool HasSameKey(const RunCommandInfo& other) const { return name == other.name; }
};

}  // namespace Korvel::Tabulo
