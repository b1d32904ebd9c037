#include "Base/Common/Util/XmlOutputStream.h"

#include "Base/Common/Util/CharacterConverter.h"
#include "Base/Common/Util/WxStringFromStdString.h"

namespace Korvel::Common {

XmlOutputStream::XmlOutputStream(wxOutputStream& out, wxString const& encoding) : _out(out), _encoding(encoding) {
    WriteString(wxString::Format("<?xml version=\"%s\" encoding=\"%s\"?>\n", _version, _encoding));
}

XmlOutputStream::~XmlOutputStream() { WriteAllEndTags(); }

void XmlOutputStream::CloseParentStartTag() {
    if (_tags.empty()) return;
    XmlTag& parent = _tags.top();
    parent.hasContent = true;
    if (!parent.startTagClosed) {
        WriteString(">");
        parent.startTagClosed = true;
    }
}

void XmlOutputStream::WriteStartElement(wxString const& name) { WriteStartElement(name, false); }

void XmlOutputStream::WriteStartElement(wxString const& name, bool startTagClosed) {
    WriteEndAttribute();
    CloseParentStartTag();
    _tags.push({name, false, startTagClosed});
    WriteString("<" + name);
}

void XmlOutputStream::WriteEndElement() {
    if (_tags.empty()) return;
    WriteEndAttribute();
    const XmlTag& tag = _tags.top();
    WriteString(tag.hasContent ? "</" + tag.name + ">" : wxString("/>"));
    _tags.pop();
}

void XmlOutputStream::WriteAllEndTags() {
    while (!_tags.empty()) WriteEndElement();
}

void XmlOutputStream::WriteStartAttribute(wxString const& name) {
    WriteEndAttribute();
    WriteString(" " + name + "=\"");
    _attributeOpen = true;
}

void XmlOutputStream::WriteEndAttribute() {
    if (!_attributeOpen) return;
    WriteString("\"");
    _attributeOpen = false;
}

void XmlOutputStream::WriteValue(wxString const& value) {
    // UTF-8 as the platform's multibyte form; the folded text is plain ASCII.
    const wxScopedCharBuffer narrow = value.utf8_str();
    const std::string folded = CharacterConverter::ChangeSpecialCharacter(std::string(narrow.data(), narrow.length()));
    wxString text = wxString::FromUTF8(folded.data(), folded.size());
    text.Trim(true).Trim(false);
    if (!_attributeOpen) CloseParentStartTag();
    WriteEscapedString(text);
}

void XmlOutputStream::WriteValue(std::string const& value) { WriteValue(WxStringFromStdString(value)); }
void XmlOutputStream::WriteValue(bool value) { WriteValue(wxString(value ? "1" : "0")); }
void XmlOutputStream::WriteValue(double value) { WriteValue(wxString::Format("%g", value)); }
void XmlOutputStream::WriteValue(float value) { WriteValue(wxString::Format("%g", static_cast<double>(value))); }
void XmlOutputStream::WriteValue(signed char value) { WriteValue(wxString::Format("%d", static_cast<int>(value))); }
void XmlOutputStream::WriteValue(short value) { WriteValue(wxString::Format("%d", static_cast<int>(value))); }
void XmlOutputStream::WriteValue(unsigned int value) { WriteValue(wxString::Format("%u", value)); }
void XmlOutputStream::WriteValue(int value) { WriteValue(wxString::Format("%d", value)); }
void XmlOutputStream::WriteValue(unsigned long long value) { WriteValue(wxString::Format("%llu", value)); }
void XmlOutputStream::WriteValue(long long value) { WriteValue(wxString::Format("%lld", value)); }

void XmlOutputStream::WriteComment(wxString const&) {}

void XmlOutputStream::WriteEnd() { WriteString(">"); }

void XmlOutputStream::WriteString(wxString const& text) {
    const wxScopedCharBuffer bytes = text.utf8_str();
    _out.Write(bytes.data(), bytes.length());
}

void XmlOutputStream::WriteEscapedString(wxString const& text) {
    wxString escaped;
    escaped.reserve(text.length());
    for (wxUniChar c : text) {
        const auto code = c.GetValue();
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else if (code == 0x0D)
            escaped += "&#xD;";
        else if (_attributeOpen && c == '"')
            escaped += "&quot;";
        else if (_attributeOpen && code == 0x09)
            escaped += "&#x9;";
        else if (_attributeOpen && code == 0x0A)
            escaped += "&#xA;";
        else if (code < 0x20 && code != 0x09 && code != 0x0A)
            escaped += wxString::Format("&#x%X;", static_cast<unsigned>(code));
        else
            escaped += c;
    }
    WriteString(escaped);
}

}  // namespace Korvel::Common
