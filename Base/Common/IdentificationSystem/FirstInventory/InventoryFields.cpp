#include "Base/Common/IdentificationSystem/FirstInventory/InventoryFields.h"

#include "Base/Common/Util/WxStringFromStdString.h"
#include "Base/Common/Util/WxStringFunctions.h"

#include <wx/strconv.h>

namespace Korvel::Common::InventoryFields {

wxString WideFromUtf8(const std::string& text) { return WxStringFromStdString(text); }

wxString WideFromLocale(const std::string& text) {
    if (text.empty()) return {};
    wxString decoded(text.data(), wxConvLibc, text.size());
    // A text the locale cannot decode is not dropped: UTF-8, else one character per byte.
    if (decoded.empty()) return WxStringFromStdString(text);
    return decoded;
}

std::string NarrowThroughWide(const std::string& text) {
    if (text.empty()) return {};
    // The buffer may point into the string's own cache: the string must outlive it.
    const wxString wide = WxStringFromStdString(text);
    const wxScopedCharBuffer encoded = wide.mb_str(wxConvLibc);
    if (encoded.data() == nullptr || encoded.length() == 0) return text;
    return std::string(encoded.data(), encoded.length());
}

std::string Utf8(const wxString& text) { return ToUtf8(text); }

void ReadValue(const pt::ptree& tree, const std::string& key, std::string& out, Coding coding) {
    out = ConfigurationPtree::GetOr<std::string>(tree, key, {});
    if (coding == Coding::ThroughWide) out = NarrowThroughWide(out);
}

void ReadValue(const pt::ptree& tree, const std::string& key, wxString& out, Coding coding) {
    const std::string text = ConfigurationPtree::GetOr<std::string>(tree, key, {});
    out = coding == Coding::Locale ? WideFromLocale(text) : WideFromUtf8(text);
}

}  // namespace Korvel::Common::InventoryFields
