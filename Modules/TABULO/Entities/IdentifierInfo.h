#pragma once

#include <wx/string.h>

#include <cstdint>

namespace Korvel::Tabulo {

/// The device identifier that becomes the device alias: the rule that chooses it and its value.
struct IdentifierInfo {
    /// The rules an identifier can follow; this platform always uses MAC (the computer name).
    enum IdType : std::int32_t { PC = 0, MAC = 1, MIX = 2, ASSET = 3, SERIAL = 4, IP = 5 };

    /// The identifier chosen by the last device step.
    wxString value;
    IdType idType = MAC;
};

}  // namespace Korvel::Tabulo
