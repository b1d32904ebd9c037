#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Korvel::CORE {

/// What a program does in the mode its command line chose; returns the exit status.
using ModeDispatch = std::function<int(int mode, const std::vector<std::wstring>& arguments)>;

/// The first steps every agent program runs in its main: exit and terminate handlers, the main
/// thread's name, the agent folders, the command line (flags act at once), the log file and level,
/// the first lines; then `dispatch` with the mode. An exception that reaches here gives -1.
int RunProgramMain(int argc, char** argv, const ModeDispatch& dispatch);

}  // namespace Korvel::CORE
