#pragma once

#include "CORE/Core/CoreFactory.h"

#include <memory>

#include <wx/app.h>

namespace Korvel::CORE {

/// The service program's main: exit and terminate handlers, the main thread's name, the agent
/// folders, the command line (flags act at once), the log file and level, the first lines, then the
/// chosen mode. `factory` makes the classes the cores create by name. Returns the exit status.
int ServiceProgramMain(int argc, char** argv, std::shared_ptr<CoreFactory> factory);

/// Creates the application, runs its Entry and destroys it; returns what Entry returned. Exactly
/// one side deletes the object: here, unless the toolkit already did so when its start failed.
template <typename Application, typename... Arguments>
int RunAs(int argc, char** argv, Arguments&&... arguments) {
    auto application = std::make_unique<Application>(std::forward<Arguments>(arguments)...);
    const int result = application->Entry(argc, argv);
    if (wxAppConsole::GetInstance() != static_cast<wxAppConsole*>(application.get())) (void)application.release();
    return result;
}

}  // namespace Korvel::CORE
