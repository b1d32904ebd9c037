#pragma once

// What the user core's tests share: the program's own end on SIGTERM inside a death test's child.
#include "CORE/Applications/ApplicationEntry.h"
#include "CORE/Core/CoreUser.h"

#include <wx/app.h>
#include <wx/init.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>

namespace Korvel::Testing {

/// In a death test's child: the toolkit's SIGTERM handler of the programs on a console main loop,
/// the core from `make` started, and that loop run. The process ends only through the handler
/// (status 255); 3 when the toolkit did not start, 4 when the loop ended otherwise.
[[noreturn]] inline void StartAndRunUntilSigterm(const std::function<std::unique_ptr<CORE::CoreUser>()>& make) {
    wxApp::SetInstance(new wxAppConsole());
    if (!wxInitialize()) std::_Exit(3);
    wxAppConsole::GetInstance()->SetSignalHandler(SIGTERM, &CORE::ExitOnSigterm);
    const auto core = make();
    core->Start();
    wxAppConsole::GetInstance()->MainLoop();
    std::_Exit(4);
}

}  // namespace Korvel::Testing
