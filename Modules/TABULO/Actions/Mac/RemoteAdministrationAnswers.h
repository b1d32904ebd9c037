#pragma once

#include "Base/Common/ActionSystem/ActionParameters.h"
#include "Base/Common/ActionSystem/ActionResponse.h"
#include "Base/Common/Util/WxStringFromStdString.h"

#include <wx/string.h>

#include <string>

namespace Korvel::Tabulo::RemoteAdministrationAnswers {

/// The message of a missing parameter: "Invalid Parameter " and its name.
inline std::string MissingParameter(const std::string& name) { return "Invalid Parameter " + name; }

/// True when the parameter is missing; the response then carries the missing-parameter message.
inline bool Missing(const Korvel::Common::ActionParameters& parameters, const std::string& name,
                    Korvel::Common::ActionResponse& response) {
    if (parameters.Exist(name)) return false;
    response.SetMessage(MissingParameter(name));
    return true;
}

/// A wide-text parameter as UTF-8; throws boost::bad_get when it holds another kind of value.
inline std::string Text(Korvel::Common::ActionParameters& parameters, const std::string& name) {
    return parameters.Get<wxString>(name).utf8_string();
}

/// A table cell from UTF-8 text (bytes that are not UTF-8 are taken as 8-bit characters).
inline wxString Cell(const std::string& text) { return WxStringFromStdString(text); }

/// Adds the titles as the first row of the table and sets its title flag.
template <typename Titles>
void AddTitles(Korvel::Common::ActionResponseTable& table, const Titles& titles) {
    for (const auto& title : titles) table.AddCellToLastRow(wxString(title));
    table.HasTitles(true);
}

}  // namespace Korvel::Tabulo::RemoteAdministrationAnswers
