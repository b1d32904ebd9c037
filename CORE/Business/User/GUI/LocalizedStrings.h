#pragma once

#include <wx/string.h>

namespace Korvel::CORE {

/// The languages of the dialogs. The underlying type is fixed, so that a number from outside that
/// names none of them is still a value of the type (and gets the Spanish texts).
enum Lang : int { SPANISH = 0, ENGLISH = 1, PORTUGUESE = 2 };

/// The texts of the dialogs in one language.
struct LocalizedStrings {
    wxString title;
    wxString remoteControlTitle;
    wxString remoteControlRequest;
    wxString remoteControlConfirm;
    wxString cancel;
    wxString accept;
    wxString informationTitle;
    wxString informationText;
    wxString ok;
    wxString confirmationTitle;
    wxString restartQuestion;
    wxString surveyTitle;
    wxString surveyQuestion;
};

/// The language of a toolkit language code (wxLANGUAGE_*): English and Portuguese variants the
/// dialogs speak, Spanish for every other code.
Lang DetectSystemLanguage(int toolkitLanguage);
/// The language of the system's locale.
Lang DetectSystemLanguage();
/// The texts of `language` (Spanish for a value that is not a language).
LocalizedStrings GetLocalizedStrings(Lang language);

}  // namespace Korvel::CORE
