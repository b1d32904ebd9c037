#pragma once

#include <wx/stream.h>
#include <wx/string.h>

#include <stack>
#include <string>

namespace Korvel::Common {

/// Writes an XML document element by element onto a stream as UTF-8, closing start tags lazily
/// and escaping values. Closes every open element when destroyed.
class XmlOutputStream {
public:
    /// One open element.
    struct XmlTag {
        wxString name;
        bool hasContent = false;
        bool startTagClosed = false;
    };

    /// Writes the declaration; `out` must outlive the writer.
    XmlOutputStream(wxOutputStream& out, wxString const& encoding);
    ~XmlOutputStream();
    XmlOutputStream(const XmlOutputStream&) = delete;
    XmlOutputStream& operator=(const XmlOutputStream&) = delete;

    void WriteStartElement(wxString const& name);
    /// With `startTagClosed` true the caller ends the start tag itself with WriteEnd.
    void WriteStartElement(wxString const& name, bool startTagClosed);
    /// Closes the innermost element ("</name>", or "/>" when it is empty).
    void WriteEndElement();
    void WriteAllEndTags();
    void WriteStartAttribute(wxString const& name);
    void WriteEndAttribute();

    /// Writes a value (accents folded, trimmed, escaped) into the open attribute or element.
    void WriteValue(wxString const& value);
    void WriteValue(std::string const& value);
    void WriteValue(bool value);
    void WriteValue(double value);
    void WriteValue(float value);
    void WriteValue(signed char value);
    void WriteValue(short value);
    void WriteValue(unsigned int value);
    void WriteValue(int value);
    void WriteValue(unsigned long long value);
    void WriteValue(long long value);

    /// Has no effect.
    void WriteComment(wxString const& text);
    /// Writes ">".
    void WriteEnd();
    /// Writes the text unescaped.
    void WriteString(wxString const& text);
    /// Escapes the text for element text or, while an attribute is open, for an attribute value.
    void WriteEscapedString(wxString const& text);

private:
    void CloseParentStartTag();

    wxOutputStream& _out;
    std::stack<XmlTag> _tags;
    bool _attributeOpen = false;
    wxString _version = "1.0";
    wxString _encoding;
};

}  // namespace Korvel::Common
