#pragma once

#include "CORE/Applications/ApplicationEntry.h"
#include "CORE/Core/CoreFactory.h"

#include <memory>

namespace Korvel::CORE {

/// The service program's main: exit and terminate handlers, the main thread's name, the agent
/// folders, the command line (flags act at once), the log file and level, the first lines, then the
/// chosen mode. `factory` makes the classes the cores create by name. Returns the exit status.
int ServiceProgramMain(int argc, char** argv, std::shared_ptr<CoreFactory> factory);

}  // namespace Korvel::CORE
