#include "Base/Common/Util/XmlInputStream.h"

#include "Base/Common/Platform/NestingLimit.h"
#include "Base/Common/Util/Logger.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include <string_view>

namespace Korvel::Common {

XmlInputStream::XmlInputStream(wxInputStream& in) : _in(in) {
    wxLogNull quiet;  // load failures are reported as no current node, not as wx log popups
    // The document is read whole first: nesting deeper than the limit is refused before the tree is
    // built (freeing such a tree would recurse once per level).
    wxMemoryOutputStream whole;
    whole.Write(_in);
    const wxStreamBuffer& buffer = *whole.GetOutputStreamBuffer();
    const std::string_view text(static_cast<const char*>(buffer.GetBufferStart()), buffer.GetIntPosition());
    if (NestingLimit::FindTooDeepXml(text) != std::string_view::npos) {
        KLOG_ERR("Unable to load XML: " + NestingLimit::Message());
        return;
    }
    wxMemoryInputStream document(text.data(), text.size());
    if (_document.Load(document, "UTF-8")) _current = _document.GetRoot();
}

bool XmlInputStream::SelectChild(wxString const& name) {
    try {
        if (_current == nullptr) return false;
        const wxString wanted = name.Lower();
        for (wxXmlNode* child = _current->GetChildren(); child != nullptr; child = child->GetNext()) {
            if (child->GetName().Lower() == wanted) {
                _current = child;
                return true;
            }
        }
    } catch (const std::exception& e) {
        KLOG_ERR(wxString::Format("Unable to select child: %s", e.what()).utf8_string());
    }
    return false;
}

void XmlInputStream::SelectSibling(wxString const& name) {
    if (_current == nullptr || _current->GetParent() == nullptr) return;
    for (wxXmlNode* node = _current->GetParent()->GetChildren(); node != nullptr; node = node->GetNext()) {
        if (node->GetName().IsSameAs(name, false)) {
            _current = node;
            return;
        }
    }
}

void XmlInputStream::SelectParent() {
    if (_current != nullptr) _current = _current->GetParent();
}

bool XmlInputStream::EnumerateChildren() {
    if (_current == nullptr) return false;
    _current = _current->GetChildren();
    return _current != nullptr;
}

bool XmlInputStream::Next() {
    if (_current == nullptr || _current->GetNext() == nullptr) return false;
    _current = _current->GetNext();
    return true;
}

void XmlInputStream::Reset() { _current = _document.IsOk() ? _document.GetRoot() : nullptr; }

wxString XmlInputStream::GetName() const { return _current == nullptr ? wxString() : _current->GetName(); }

wxString XmlInputStream::ReadElementValue() const {
    return _current == nullptr ? wxString() : _current->GetNodeContent();
}

wxString XmlInputStream::ReadElementValue(wxString const& name) {
    SelectChild(name);
    return ReadElementValue();
}

wxString XmlInputStream::ReadAttribute(wxString const& name) const {
    return _current == nullptr ? wxString() : _current->GetAttribute(name, wxString());
}

}  // namespace Korvel::Common
