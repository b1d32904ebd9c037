#pragma once

#include "CORE/Applications/ApplicationBase.h"
#include "CORE/Core/CoreFactory.h"

#include <memory>

namespace Korvel::CORE {

/// The service program's main: exit and terminate handlers, the main thread's name, the agent
/// folders, the command line (flags act at once), the log file and level, the first lines, then the
/// chosen mode. `factory` makes the classes the cores create by name. Returns the exit status.
int ServiceProgramMain(int argc, char** argv, std::shared_ptr<CoreFactory> factory);

/// Creates the application, runs its Entry and destroys it; returns what Entry returned. Exactly
/// one side deletes the object: the toolkit's cleanup at the end of Entry (or its failed start), and
/// here only an object the toolkit never took.
template <typename Application, typename... Arguments>
int RunAs(int argc, char** argv, Arguments&&... arguments) {
    auto application = std::make_unique<Application>(std::forward<Arguments>(arguments)...);
    const int result = application->Entry(argc, argv);
    if (!ApplicationBase::IsAlive(application.get())) (void)application.release();
    return result;
}

}  // namespace Korvel::CORE
