#pragma once

#include <wx/colour.h>
#include <wx/window.h>

class wxDC;
class wxMouseEvent;
class wxPaintEvent;

namespace Korvel::CORE {

/// An owner-drawn button with rounded corners: a click is a press and a release on the button.
class RoundedButton : public wxWindow {
public:
    /// The button's colours; invalid colours are not drawn.
    struct ButtonVisualConfig {
        wxColour background;
        wxColour text;
        /// Used while hovered or pressed.
        wxColour active;
        wxColour border;
        int cornerRadius = 2;
    };

    RoundedButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxSize& size);

    void SetColors(const wxColour& background, const wxColour& text, const wxColour& active);
    void SetBorderColor(const wxColour& border);
    void SetCornerRadius(int radius);

    /// The colour of the background in the button's present state.
    wxColour ResolveCurrentBackground() const;
    /// Whether the mouse is over the button / pressed on it.
    bool IsHovered() const { return _hovered; }
    bool IsPressed() const { return _pressed; }
    const ButtonVisualConfig& GetVisualConfig() const { return _config; }
    wxString GetLabel() const override { return _label; }

    void OnPaint(wxPaintEvent& event);
    void OnMouseEnter(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);

private:
    void DrawBackground(wxDC& dc, const wxSize& size) const;
    void DrawLabel(wxDC& dc, const wxSize& size) const;

    wxString _label;
    ButtonVisualConfig _config;
    bool _hovered = false;
    bool _pressed = false;
};

}  // namespace Korvel::CORE
