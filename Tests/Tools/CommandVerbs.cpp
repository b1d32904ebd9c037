// Probe verbs of command execution.
#include "Base/Common/Util/Execute.h"
#include "Tests/Tools/ProbeVerbs.h"

#include <iostream>

namespace Korvel::Probe {

namespace {

// exec COMMAND: runs the fixed command line through the shell and prints the raw status.
int Exec(const Arguments& arguments) {
    if (arguments.size() != 1) return UsageError("exec COMMAND");
    const wxString command = wxString::FromUTF8(arguments[0]);
    Korvel::Common::Execute execute(command);
    std::cout << execute.CreateProcess(command) << '\n';
    return 0;
}

}  // namespace

void RegisterCommandVerbs(VerbTable& verbs) { verbs["exec"] = Exec; }

}  // namespace Korvel::Probe
