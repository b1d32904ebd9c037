#pragma once

#include <wx/stream.h>
#include <wx/string.h>
#include <wx/xml/xml.h>

namespace Korvel::Common {

/// A whole XML document loaded from a stream, walked with a cursor (the current node).
class XmlInputStream {
public:
    /// Loads the document as UTF-8; the root element becomes the current node. On a load
    /// failure there is no current node and every query gives an empty or false result.
    explicit XmlInputStream(wxInputStream& in);

    /// The first child whose name matches without regard to case becomes current.
    bool SelectChild(wxString const& name);
    /// The first child of the parent (the current node included) whose name matches, without regard to case.
    void SelectSibling(wxString const& name);
    void SelectParent();
    /// The first child becomes current; with no children there is no current node afterwards.
    bool EnumerateChildren();
    /// The next sibling becomes current.
    bool Next();
    /// The root element becomes current again.
    void Reset();

    wxString GetName() const;
    /// The text of the current node's first text or CDATA child.
    wxString ReadElementValue() const;
    /// SelectChild(name), then the current node's text.
    wxString ReadElementValue(wxString const& name);
    wxString ReadAttribute(wxString const& name) const;

private:
    wxInputStream& _in;
    wxXmlNode* _current = nullptr;
    wxXmlDocument _document;
};

}  // namespace Korvel::Common
