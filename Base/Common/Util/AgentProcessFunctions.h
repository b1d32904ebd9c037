#pragma once

/// Sends SIGTERM to every other running agent process (found with "pgrep Korvel.Agent"); does not wait.
void CloseOtherAgentProcess();
/// Ends the process through exit(status): exit handlers and static destructors run.
[[noreturn]] void ExitCurrentProcess(int status);
/// Ends the process through quick_exit(status): at_quick_exit handlers run, static destructors do not,
/// so threads that still run never meet destroyed process-wide objects.
[[noreturn]] void QuickExitCurrentProcess(int status);
