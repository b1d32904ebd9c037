#include "Base/Common/Util/StringTokenExtractor.h"

namespace Korvel::Common {

wxString StringTokenExtractor::ExtractBetweenTokens(wxString const& text, wxString const& startToken,
                                                    wxString const& endToken) {
    const size_t start = text.find(startToken);
    if (start == wxString::npos) return {};
    const size_t from = start + startToken.length();
    const size_t end = text.find(endToken, from);
    if (end == wxString::npos) return {};
    wxString between = text.substr(from, end - from);
    between.Trim(true);
    between.Trim(false);
    return between;
}

wxString StringTokenExtractor::ExtractBetweenTokens(wxString const& text, wxString const& token) {
    return ExtractBetweenTokens(text, token, token);
}

}  // namespace Korvel::Common
