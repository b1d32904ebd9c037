#pragma once

#include "CORE/Business/User/GUI/LocalizedStrings.h"

#include <wx/dialog.h>

class wxBoxSizer;
class wxPaintEvent;
class wxPanel;
class wxSizer;

namespace Korvel::CORE {

/// Base of the user process's dialogs: borderless, always on top, a thin rounded frame, the title
/// bar and separator, then the content each dialog adds to the container sizer.
class KorvelDialogBase : public wxDialog {
public:
    /// `baseSize` in logical pixels; the dialog is made that size times the content scale factor.
    KorvelDialogBase(wxWindow* parent, const wxSize& baseSize);

    wxPanel* GetContainerPanel() const { return _containerPanel; }
    wxSizer* GetContainerSizer() const { return _containerSizer; }
    /// The content scale factor the dialog was made with.
    double GetScale() const { return _scale; }

protected:
    /// Adds the dialog's content and buttons to the container panel.
    virtual void BuildLayout(wxPanel* container, const LocalizedStrings& strings) = 0;

    /// A white content panel in `container` with a vertical sizer, its s, its title line (title
    /// font and colour) and the spacers around it; the body follows on the returned sizer.
    wxBoxSizer* AddContent(wxPanel* container, wxPanel*& content, const wxString& title);
    /// A centred body text on `sizer` (body font, `colour`), wrapped at `wrap` pixels when above 0,
    /// with left and right borders of `border` pixels.
    static void AddBodyText(wxPanel* content, wxBoxSizer* sizer, const wxString& text, const wxColour& colour,
                            int border, int wrap);
    /// Lays the dialog out and sizes it to what its contents need (every text whole).
    void FitToContents();

private:
    void CreateContainer(const wxSize& baseSize);
    void OnPaint(wxPaintEvent& event);

    wxPanel* _containerPanel = nullptr;
    wxSizer* _containerSizer = nullptr;
    double _scale = 1.0;
    bool _fitOnShow = false;
};

/// The body colour of the dialogs.
inline const wxColour BODY_COLOUR(177, 188, 200);

}  // namespace Korvel::CORE
