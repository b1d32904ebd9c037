#pragma once

#include <wx/string.h>

#include <cstdint>

namespace Korvel::Tabulo {

/// The machine facts behind the document's device section; no JSON form of its own.
struct SystemInfo {
    wxString hostName;
    /// The file server's description.
    wxString serverDescription;
    /// The first DNS search domain of each resolver, one a line.
    wxString domain;
    wxString workgroup;
    /// User of the most recent login record.
    wxString userName;
    /// Nothing fills it on this platform.
    wxString server;
    /// Device kind: 0 workstation, 1 laptop, 2 server; set by the inventory run.
    std::uint8_t deviceType = 0;
};

}  // namespace Korvel::Tabulo
