#pragma once

#include <wx/graphics.h>

#include <memory>

class wxDC;

namespace Korvel::CORE {

/// A graphics context over a window's or a memory bitmap's device context; null for another kind.
std::unique_ptr<wxGraphicsContext> MakeGraphicsContext(wxDC& dc);

/// A font of `points` and `face`, or the system's default GUI font when that font cannot be made.
wxFont MakeFontOrDefault(int points, const wxString& face);

}  // namespace Korvel::CORE
