#pragma once

#include <wx/string.h>

#include <string>

/// UTF-8 form of the text, up to its first NUL character.
std::string ToUtf8(const wxString& text);
/// The text re-encoded in the current locale's multibyte encoding: decoded as UTF-8, or with the
/// locale's encoding when UTF-8 gives nothing.
std::string EncodeUtf8Characters(const std::string& text);
