#include "Base/Common/Util/WxStringFunctions.h"

#include <wx/strconv.h>

std::string ToUtf8(const wxString& text) {
    const wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data() != nullptr ? buffer.data() : "");
}

std::string EncodeUtf8Characters(const std::string& text) {
    wxString decoded = wxString::FromUTF8(text.c_str());
    if (decoded.empty() && !text.empty()) decoded = wxString(text.c_str(), wxConvLibc);
    const wxScopedCharBuffer buffer = decoded.mb_str(wxConvLibc);
    // A text the locale's encoding cannot hold is kept as it was given rather than lost.
    if (buffer.data() == nullptr || (buffer.data()[0] == '\0' && !text.empty())) return text;
    return std::string(buffer.data());
}
