#include "Base/Common/Util/WxStringFromStdString.h"

wxString WxStringFromStdString(const std::string& text) {
    if (text.empty()) return {};
    wxString decoded = wxString::FromUTF8(text.data(), text.size());
    if (!decoded.empty()) return decoded;
    wxString bytes;
    bytes.reserve(text.size());
    // A code point per byte (Latin-1); wxUniChar(unsigned char) would decode it in the C locale.
    for (unsigned char byte : text) bytes.Append(wxUniChar(static_cast<unsigned int>(byte)));
    return bytes;
}
