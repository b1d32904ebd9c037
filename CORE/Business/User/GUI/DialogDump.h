#pragma once

#include <filesystem>
#include <string>

class wxWindow;

namespace Korvel::CORE {

/// Test-hook builds: when "KORVEL_DIALOG_DUMP" names a file, each dialog shown appends to it one
/// JSON line describing what is on the screen, so that a test driving the program from outside
/// knows where to click:
///   {"dialog": class, "language": "es"|"en"|"pt",
///    "widgets": [{"class", "id", "label", "rect": [x, y, width, height]}, ...]}
/// (screen coordinates, every window below the dialog in creation order). Other builds: nothing.
void WatchDialogForDump(wxWindow* dialog);

/// The line for `dialog` as it is on the screen now.
std::string DialogDumpLine(wxWindow* dialog);
/// Appends `line` and a newline to `file`: created 0600 when missing, never through a link nor
/// into anything but a regular file; false when it could not be written.
bool AppendDumpLine(const std::filesystem::path& file, const std::string& line);

}  // namespace Korvel::CORE
