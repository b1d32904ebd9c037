#pragma once

#include <string>
#include <vector>

namespace Korvel::Testing {

/// "collect SECTION": runs one collector on this machine and prints the JSON object of its
/// document keys; "edid": one display record per EDID line of standard input; "services": one
/// line per daemon record of the services collector; "sessions": the login-session table, one JSON
/// array of texts per row, the title row first. -1 for another verb, 2 on bad arguments.
int CollectorVerb(const std::vector<std::string>& arguments);

}  // namespace Korvel::Testing
