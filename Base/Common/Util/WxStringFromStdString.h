#pragma once

#include <wx/string.h>

#include <string>

/// The text decoded as UTF-8; bytes that are not UTF-8 are taken one for one as 8-bit characters.
wxString WxStringFromStdString(const std::string& text);
