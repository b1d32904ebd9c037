#include "CORE/Business/User/GUI/RoundedButton.h"

#include "CORE/Business/User/GUI/GraphicsContext.h"

#include <wx/dcbuffer.h>

namespace Korvel::CORE {

RoundedButton::RoundedButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxSize& size)
    : wxWindow(parent, id, wxDefaultPosition, size, wxBORDER_NONE), _label(label) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    _config.cornerRadius = 4;
    Bind(wxEVT_PAINT, &RoundedButton::OnPaint, this);
    Bind(wxEVT_ENTER_WINDOW, &RoundedButton::OnMouseEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &RoundedButton::OnMouseLeave, this);
    Bind(wxEVT_LEFT_DOWN, &RoundedButton::OnMouseDown, this);
    Bind(wxEVT_LEFT_UP, &RoundedButton::OnMouseUp, this);
}

void RoundedButton::SetColors(const wxColour& background, const wxColour& text, const wxColour& active) {
    _config.background = background;
    _config.text = text;
    _config.active = active;
    Refresh();
}

void RoundedButton::SetBorderColor(const wxColour& border) {
    _config.border = border;
    Refresh();
}

void RoundedButton::SetCornerRadius(int radius) {
    _config.cornerRadius = radius;
    Refresh();
}

wxColour RoundedButton::ResolveCurrentBackground() const {
    if (_pressed) return _config.active.IsOk() ? _config.active : _config.background;
    if (_hovered) {
        if (_config.active.IsOk()) return _config.active;
        if (_config.background.IsOk()) return _config.background.ChangeLightness(95);
        return *wxLIGHT_GREY;
    }
    return _config.background;
}

void RoundedButton::OnMouseEnter(wxMouseEvent&) {
    _hovered = true;
    Refresh();
}

void RoundedButton::OnMouseLeave(wxMouseEvent&) {
    _hovered = false;
    _pressed = false;
    Refresh();
}

void RoundedButton::OnMouseDown(wxMouseEvent&) {
    _pressed = true;
    Refresh();
}

void RoundedButton::OnMouseUp(wxMouseEvent&) {
    if (!_pressed) return;
    _pressed = false;
    Refresh();
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    ProcessWindowEvent(click);
}

void RoundedButton::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : *wxWHITE));
    dc.Clear();
    const wxSize size = GetClientSize();
    DrawBackground(dc, size);
    DrawLabel(dc, size);
}

void RoundedButton::DrawBackground(wxDC& dc, const wxSize& size) const {
    const auto context = MakeGraphicsContext(dc);
    if (!context) return;
    context->SetBrush(wxBrush(ResolveCurrentBackground()));
    context->SetPen(_config.border.IsOk() ? wxPen(_config.border, 1) : *wxTRANSPARENT_PEN);
    context->DrawRoundedRectangle(0.5, 0.5, size.x - 1, size.y - 1, _config.cornerRadius);
}

void RoundedButton::DrawLabel(wxDC& dc, const wxSize& size) const {
    dc.SetTextForeground(_config.text);
    dc.SetFont(GetFont());
    const wxSize text = dc.GetTextExtent(_label);
    dc.DrawText(_label, (size.x - text.x) / 2, (size.y - text.y) / 2);
}

}  // namespace Korvel::CORE
