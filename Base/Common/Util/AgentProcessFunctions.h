#pragma once

/// Sends SIGTERM to every other running agent process (found with "pgrep Korvel.Agent"); does not wait.
void CloseOtherAgentProcess();
/// Ends the process through quick_exit(status): at_quick_exit handlers run, static destructors and
/// atexit handlers do not, so threads that still run never meet destroyed process-wide objects.
[[noreturn]] void ExitCurrentProcess(int status);
/// The same as ExitCurrentProcess.
[[noreturn]] void QuickExitCurrentProcess(int status);
