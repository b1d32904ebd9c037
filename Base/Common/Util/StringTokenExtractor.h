#pragma once

#include <wx/string.h>

namespace Korvel::Common {

/// Cuts the text between two markers out of a text.
class StringTokenExtractor {
public:
    /// The trimmed text between the first `startToken` and the next `endToken`; empty when either is missing.
    wxString ExtractBetweenTokens(wxString const& text, wxString const& startToken, wxString const& endToken);
    /// ExtractBetweenTokens with `token` as both markers.
    wxString ExtractBetweenTokens(wxString const& text, wxString const& token);
};

}  // namespace Korvel::Common
